// Serves the embedded interface to the web view on the application's own URI scheme,
// registered secure (so the pages are a secure context: crypto.subtle, isSecureContext) and
// CORS-enabled (so module scripts and workers load), each answer carrying the
// Content-Security-Policy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/logic/app_context.h"

namespace tessary {

class AssetScheme {
 public:
  explicit AssetScheme(const AppContext& context) : context_(context) {}
  AssetScheme(const AssetScheme&) = delete;
  AssetScheme& operator=(const AssetScheme&) = delete;

  // Registers the scheme on the web context; the scheme object must outlive the context.
  void register_on(WebKitWebContext* web_context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);

  const AppContext& context_;
};

}  // namespace tessary
