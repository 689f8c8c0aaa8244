/*
 * Answers the web view's requests on the application's scheme from the embedded assets.
 * register_on hands the WebKit handler this object as user data, and each request then goes
 * through on_request to serve. serve checks that the URI is an app page, resolves the path among
 * the context's assets, decompresses the asset and answers 200 with its content type, the CSP,
 * nosniff and a same-origin opener policy. Any failed step finishes the request with a GIO error
 * instead.
 */
#include "shell/asset_scheme.h"

#include <string_view>

#include "shell/gobject_ptr.h"
#include "shell/logic/permissions.h"
#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

// The GError is freed by GErrorPtr once the request has been finished with it.
void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void AssetScheme::register_on(WebKitWebContext* web_context) {
  const std::string scheme(kAppScheme);
  // No destroy function is given, so the registration keeps a bare pointer to this object.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &AssetScheme::on_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<AssetScheme*>(self)->serve(request);
}

void AssetScheme::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A null URI is reported with an empty text in the message.
  if (uri == nullptr || !is_app_page(uri)) {
    fail_request(request, G_IO_ERROR_NOT_FOUND,
                 shell_message(ShellError::AssetNotFound, {uri != nullptr ? uri : ""}));
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request with no path is resolved as the root, "/".
  const EmbeddedAsset* asset = resolve_asset(context_.assets, path != nullptr ? path : "/");
  if (asset == nullptr) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, shell_message(ShellError::AssetNotFound, {uri}));
    return;
  }
  // A failed decompression is reported as invalid data, carrying the decompressor's own message.
  auto bytes = decompress_asset(*asset);
  if (!bytes) {
    fail_request(request, G_IO_ERROR_INVALID_DATA, bytes.error());
    return;
  }
  // The text moves to the heap so GBytes can use its buffer without a copy. The free function
  // deletes it when the last reference to the bytes goes, which may be after serve returns, since
  // the stream and response hold them.
  auto* owned = new std::string(std::move(bytes).value());
  GBytesPtr body(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer s) { delete static_cast<std::string*>(s); },
      owned));
  const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
  GObjectPtr<GInputStream> stream = adopt_ref(g_memory_input_stream_new_from_bytes(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response =
      adopt_ref(webkit_uri_scheme_response_new(stream.get(), length));

  // The type comes from the resolved asset's path, not the requested one, so a request for "/"
  // gets the type of whatever asset it resolved to.
  const std::string content_type(content_type_for_path(asset->path));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              context_.content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cross-Origin-Opener-Policy", "same-origin");
  // The response takes the headers over (transfer full).
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tessary
