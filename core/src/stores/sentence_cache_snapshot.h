// A sentence-cache load for a writer that stores into the same map after slow work (a model
// request): the map comes with the exact text it was read from. When the writer takes the
// file's lock and finds that text unchanged, the map it holds is the file's content and is
// stored into without reading and parsing the whole file a second time; when anyone changed
// the file meanwhile, the file is read afresh as by update_translation_cache, so nothing saved
// meanwhile is lost.
//
//   auto loaded = load_translation_cache_snapshot(ctx);        // no lock
//   ... look sentences up in loaded->cache, ask a model without any lock held ...
//   update_translation_cache_from(ctx, std::move(*loaded), set_fresh_entries);   // locked
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/data_file.h"
#include "stores/sentence_cache.h"

namespace tessary {

struct SentenceCacheSnapshot {
  SentenceCache cache;
  // The file's text as loaded; none when there was no file. A caller that changes `cache`
  // itself (a lookup that adopted a legacy entry) must drop the snapshot rather than store
  // into it, since the map then no longer matches this text.
  std::optional<std::string> text;
};

// As load_translation_cache, keeping the text beside the map.
[[nodiscard]] Result<SentenceCacheSnapshot> load_translation_cache_snapshot(
    const DataFileContext& context);

// As update_translation_cache, starting from the snapshot's map when the file still holds the
// snapshot's text.
Status update_translation_cache_from(const DataFileContext& context,
                                     SentenceCacheSnapshot snapshot,
                                     const std::function<bool(SentenceCache&)>& change);

}  // namespace tessary
