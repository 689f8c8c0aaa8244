/*
 * Carries out plugin calls: handle looks the name up in the granted table, decodes the arguments
 * with ArgumentReader and calls the window host, answering through the responder with a JSON text
 * or a shell message. Event listeners are a map from event name to a set of listener ids, guarded
 * by a mutex so has_listener can be asked while listen or unlisten run. The open-file dialog is
 * answered later from the host's callback, which holds its own copy of the responder.
 */
#include "shell/logic/plugin_router.h"

#include <cctype>
#include <utility>

#include "json/unexpected.h"
#include "json/writer.h"
#include "shell/logic/permissions.h"
#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

// Reads the arguments of one operation by key; the first bad one names itself in the error.
class ArgumentReader {
 public:
  // The arguments are held by pointer and may be null, which reads as if every key were absent;
  // the operation name goes into each error.
  ArgumentReader(const json::Value* args, std::string_view operation)
      : args_(args), operation_(operation) {}

  Result<std::string> string(std::string_view key) const {
    const json::Value* v = member(key);
    // Null and absent are treated alike, so {"title": null} fails with the same missing-field
    // message as {}.
    if (v == nullptr || v->is_null()) return fail(key, json::missing_field_message(key));
    if (!v->is_string()) return fail(key, json::invalid_type_message(v->unexpected(), "a string"));
    return v->as_string();
  }

  Result<std::optional<std::string>> optional_string(std::string_view key) const {
    const json::Value* v = member(key);
    // Null or absent gives an empty optional rather than an error.
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return fail(key, json::invalid_type_message(v->unexpected(), "a string"));
    return std::optional<std::string>{v->as_string()};
  }

  Result<bool> flag(std::string_view key) const {
    const json::Value* v = member(key);
    // An absent or null flag reads as false, so "multiple" defaults to one file.
    if (v == nullptr || v->is_null()) return false;
    if (!v->is_bool()) return fail(key, json::invalid_type_message(v->unexpected(), "a boolean"));
    return v->as_bool();
  }

  Result<uint64_t> unsigned_number(std::string_view key) const {
    const json::Value* v = member(key);
    if (v == nullptr || v->is_null()) return fail(key, json::missing_field_message(key));
    // Only the Unsigned type is accepted; a float such as 3.0 or a negative number is a type
    // error, never converted.
    if (v->type() != json::Value::Type::Unsigned) {
      return fail(key, json::invalid_type_message(v->unexpected(), "u64"));
    }
    return v->as_unsigned();
  }

  Result<std::optional<double>> optional_size(std::string_view key) const {
    const json::Value* v = member(key);
    if (v == nullptr || v->is_null()) return std::optional<double>{};
    double size = 0;
    switch (v->type()) {
      // Integers are accepted too and widened, so {"minWidth": 400} reads as 400.0.
      case json::Value::Type::Unsigned: size = static_cast<double>(v->as_unsigned()); break;
      case json::Value::Type::Float: size = v->as_float(); break;
      default: return fail(key, json::invalid_type_message(v->unexpected(), "f64"));
    }
    // Written as a negated comparison so that a NaN fails along with negatives; -1 gets the
    // invalid-value message and 0 passes.
    if (!(size >= 0)) return fail(key, json::invalid_value_message(v->unexpected(), "a size"));
    return std::optional<double>{size};
  }

  Result<std::vector<FileFilter>> filters(std::string_view key) const {
    std::vector<FileFilter> out;
    const json::Value* v = member(key);
    // No filters key means the dialog gets no filters, not an error.
    if (v == nullptr || v->is_null()) return out;
    if (!v->is_array()) return fail(key, json::invalid_type_message(v->unexpected(), "a sequence"));
    for (const json::Value& item : v->as_array()) {
      const json::Value* name = item.find("name");
      const json::Value* extensions = item.find("extensions");
      // Each item must have a string "name" and an array "extensions"; one bad item fails the
      // whole list.
      if (name == nullptr || !name->is_string() || extensions == nullptr ||
          !extensions->is_array()) {
        return fail(key, json::invalid_type_message(item.unexpected(), "struct Filter"));
      }
      FileFilter filter{.name = name->as_string(), .extensions = {}};
      for (const json::Value& extension : extensions->as_array()) {
        if (!extension.is_string()) {
          return fail(key, json::invalid_type_message(extension.unexpected(), "a string"));
        }
        // Extensions are kept as given; the glob is built only when the dialog is shown.
        filter.extensions.push_back(extension.as_string());
      }
      out.push_back(std::move(filter));
    }
    return out;
  }

 private:
  // Lets every reader work on a null argument object.
  const json::Value* member(std::string_view key) const {
    return args_ == nullptr ? nullptr : args_->find(key);
  }
  Error fail(std::string_view key, std::string_view message) const {
    // Fills the InvalidArgs template in order, e.g. "invalid args `title` for command
    // `plugin:window|set_title`: " followed by the decoding message.
    return Error{shell_message(ShellError::InvalidArgs, {key, operation_, message})};
  }

  const json::Value* args_;
  std::string_view operation_;
};

// Produces a JSON string literal, as the responder expects a JSON text.
std::string quoted(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// Empty means cancelled and becomes null. With multiple, ["/a","/b"] is returned as an array;
// without it only the first path is returned as a single string.
std::string paths_reply(const std::vector<std::string>& paths, bool multiple) {
  if (paths.empty()) return "null";
  if (!multiple) return quoted(paths.front());
  std::string out = "[";
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out.push_back(',');
    json::append_quoted(out, paths[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace

// Each letter becomes a two-case bracket and glob metacharacters are escaped, so "tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]" and "a*" gives "*.[aA]\*".
std::string extension_glob(std::string_view extension) {
  std::string glob = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      glob.push_back('[');
      glob.push_back(static_cast<char>(std::tolower(c)));
      glob.push_back(static_cast<char>(std::toupper(c)));
      glob.push_back(']');
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      glob.push_back('\\');
      glob.push_back(static_cast<char>(c));
    } else {
      glob.push_back(static_cast<char>(c));
    }
  }
  return glob;
}

bool is_valid_event_name(std::string_view name) {
  // An empty name is refused; otherwise every byte must be in the allowed set.
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

PluginRouter::PluginRouter(WindowHost& host, std::string app_version)
    : host_(host), app_version_(std::move(app_version)) {}

// Each path through here ends in exactly one resolve or reject, either now or, for the dialog, in
// the host's callback.
void PluginRouter::handle(std::string_view name, const json::Value* args, Responder responder) {
  const auto operation = granted_operation(name);
  if (!operation) {
    // Any name missing from the granted table is refused here, before its arguments are looked at.
    responder.reject(shell_message(ShellError::NotAllowed, {name}));
    return;
  }
  // Shared by the cases below; listen and unlisten build their own reader from the same arguments.
  const ArgumentReader read(args, name);
  switch (*operation) {
    case PluginOperation::AppVersion:
      responder.resolve(quoted(app_version_));
      return;
    case PluginOperation::EventListen:
      listen(args, name, responder);
      return;
    case PluginOperation::EventUnlisten:
      unlisten(args, name, responder);
      return;
    case PluginOperation::ResourceClose: {
      // No operation the interface uses hands out a resource yet, so no id is open.
      auto rid = read.unsigned_number("rid");
      if (!rid) return responder.reject(rid.error());
      // Since nothing is ever open, any well-formed id is answered as not open; a malformed one
      // gets the argument error instead.
      responder.reject(shell_message(ShellError::ResourceNotOpen, {std::to_string(*rid)}));
      return;
    }
    case PluginOperation::WindowSetTitle: {
      auto title = read.string("title");
      if (!title) return responder.reject(title.error());
      host_.set_title(*title);
      responder.resolve("null");
      return;
    }
    case PluginOperation::WindowSetSizeConstraints: {
      SizeConstraints constraints;
      // Binds each key to its field. The first bad bound rejects the call before the host is
      // touched, so constraints are applied all at once or not at all.
      const std::pair<std::string_view, std::optional<double>*> bounds[] = {
          {"minWidth", &constraints.min_width}, {"minHeight", &constraints.min_height},
          {"maxWidth", &constraints.max_width}, {"maxHeight", &constraints.max_height}};
      for (const auto& [key, target] : bounds) {
        auto value = read.optional_size(key);
        if (!value) return responder.reject(value.error());
        *target = *value;
      }
      host_.set_size_constraints(constraints);
      responder.resolve("null");
      return;
    }
    case PluginOperation::DialogOpen: {
      auto title = read.optional_string("title");
      if (!title) return responder.reject(title.error());
      auto multiple = read.flag("multiple");
      if (!multiple) return responder.reject(multiple.error());
      auto filters = read.filters("filters");
      if (!filters) return responder.reject(filters.error());
      OpenDialogOptions options{
          .title = *title, .filters = std::move(filters).value(), .multiple = *multiple};
      // The responder is copied into the callback and the multiple flag is captured by value,
      // because options ends when handle returns.
      host_.show_open_dialog(options, [responder, many = options.multiple](
                                          DialogOutcome outcome) mutable {
        if (!outcome) return responder.reject(outcome.error());
        responder.resolve(paths_reply(*outcome, many));
      });
      return;
    }
    case PluginOperation::OpenerOpenUrl: {
      auto url = read.string("url");
      if (!url) return responder.reject(url.error());
      if (!opener_may_open(*url)) {
        return responder.reject(shell_message(ShellError::UrlNotAllowed, {*url}));
      }
      const Status opened = host_.open_url(*url);
      if (!opened) return responder.reject(opened.error());
      responder.resolve("null");
      return;
    }
    case PluginOperation::ProcessRestart: {
      const Status restarted = host_.restart();
      // Reached only when the program could not be started again.
      responder.reject(restarted ? shell_message(ShellError::RestartFailed, {"unknown error"})
                                 : restarted.error());
      return;
    }
  }
  // Only reached for an operation value no case handles; it is refused like an unknown name.
  responder.reject(shell_message(ShellError::NotAllowed, {name}));
}

void PluginRouter::listen(const json::Value* args, std::string_view name, Responder& responder) {
  const ArgumentReader read(args, name);
  auto event = read.string("event");
  if (!event) return responder.reject(event.error());
  auto id = read.unsigned_number("id");
  if (!id) return responder.reject(id.error());
  // The name is checked only after both arguments decode, so a missing id is reported before a bad
  // name.
  if (!is_valid_event_name(*event)) {
    return responder.reject(shell_message(ShellError::InvalidEventName, {*event}));
  }
  {
    std::scoped_lock lock{listeners_mutex_};
    // The set makes a repeated listen with the same id a no-op.
    listeners_[*event].insert(*id);
  }
  responder.resolve("null");
}

void PluginRouter::unlisten(const json::Value* args, std::string_view name,
                            Responder& responder) {
  const ArgumentReader read(args, name);
  auto event = read.string("event");
  if (!event) return responder.reject(event.error());
  auto id = read.unsigned_number("id");
  if (!id) return responder.reject(id.error());
  {
    std::scoped_lock lock{listeners_mutex_};
    if (auto it = listeners_.find(*event); it != listeners_.end()) {
      it->second.erase(*id);
      // The empty set is dropped so has_listener turns false once the last id for an event is
      // gone.
      if (it->second.empty()) listeners_.erase(it);
    }
  }
  responder.resolve("null");
}

bool PluginRouter::has_listener(std::string_view event) const {
  std::scoped_lock lock{listeners_mutex_};
  // The transparent std::less<> lets a string_view key be found without building a std::string.
  return listeners_.find(event) != listeners_.end();
}

void PluginRouter::forget_listeners() {
  std::scoped_lock lock{listeners_mutex_};
  // Drops every event and id at once; later unlisten calls for them find nothing and still
  // resolve.
  listeners_.clear();
}

}  // namespace tessary
