#include "shell/logic/csp.h"

namespace tessary {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string script_src = "script-src 'self'";
  for (std::string_view hash : script_hashes) {
    script_src.push_back(' ');
    script_src.append(hash);
  }
  // PDF.js runs its worker from the application's own file and paints fonts and images from
  // data and blob sources; epub.js unpacks a book into blob URLs (its pages, images, styles,
  // fonts) and shows its sections in srcdoc or blob frames, styled inline. Styles cannot run
  // script, so inline styles are allowed; inline script never is.
  std::string policy;
  policy.append("default-src 'self'; ");
  policy.append(script_src);
  policy.append("; worker-src 'self' blob:");
  policy.append("; style-src 'self' 'unsafe-inline' blob: data:");
  policy.append("; img-src 'self' blob: data:");
  policy.append("; font-src 'self' blob: data:");
  policy.append("; media-src 'self' blob: data:");
  policy.append("; connect-src 'self' blob: data:");
  policy.append("; frame-src 'self' blob: about:");
  policy.append("; child-src 'self' blob:");
  policy.append("; object-src 'none'; base-uri 'self'; form-action 'none'");
  return policy;
}

}  // namespace tessary
