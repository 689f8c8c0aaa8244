# Sourced by e2e/run and the benchmark: starts Xvfb on a display number nobody uses, exports
# DISPLAY, and stops it when the calling script exits.

start_xvfb() {
  local display_number=90
  while [[ -e "/tmp/.X${display_number}-lock" || -e "/tmp/.X11-unix/X${display_number}" ]]; do
    display_number=$((display_number + 1))
  done
  Xvfb ":${display_number}" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap stop_xvfb EXIT
  for _ in $(seq 1 100); do
    [[ -e "/tmp/.X11-unix/X${display_number}" ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      printf 'Xvfb did not start on :%s\n' "$display_number" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":${display_number}"
  # No session bus or accessibility bus on a CI machine: keep GLib and GTK from looking.
  export GIO_USE_VFS=local
  export NO_AT_BRIDGE=1
}

stop_xvfb() {
  if [[ -n "${xvfb_pid:-}" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
