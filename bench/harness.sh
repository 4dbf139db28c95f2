# Shared by scripts/bench and scripts/soak (sourced, not run): a Release build, a private
# RabbitMQ node and the stand-in back end on loopback, and a paired display's settings.
# Credentials are made up for each run and handed over through the environment.

harness_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$harness_root"

harness_build() {
  export CCACHE_DIR="${CCACHE_DIR:-$harness_root/build-release/.ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$harness_root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  [ -f build-release/CMakeCache.txt ] || cmake --preset release >/dev/null
  cmake --build --preset release -j "${GS_BENCH_JOBS:-$(nproc)}" --target "$@"
}

harness_secret() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20; }

# harness_start <work dir> <broker port> <stub port>
harness_start() {
  work=$1; rabbit_port=$2; stub_port=$3
  mkdir -p "$work"
  export GS_RABBIT_USER=display GS_RABBIT_VHOST=guest-screen
  export GS_RABBIT_PASSWORD=$(harness_secret)
  service_password=$(harness_secret)
  harness_pids=()
  rm -rf "$work/rabbit"
  tests/support/rabbit-node start "$work/rabbit" "$rabbit_port" >/dev/null

  cat > "$work/payloads.json" <<JSON
{"BENCH1": {"seconds_left": 600, "payload": {
  "connection": {"terminal_id": "pos-terminal-1", "component_name": "iiko-plugin"},
  "terminal_info": {"terminal": {"id": "pos-terminal-1", "name": "Касса 1"},
                    "terminal_group": {"id": "group-1", "name": "Зал"},
                    "restaurant": {"name": "Стенд", "company_name": "Стенд", "address": "ул. Примерная, 1"}}}}}
JSON
  GS_STUB_CLIENT_ID=guest-screen GS_STUB_USERNAME=guest-screen-app GS_STUB_PASSWORD="$service_password" \
  GS_STUB_RABBIT_HOST=127.0.0.1 GS_STUB_RABBIT_PORT="$rabbit_port" GS_STUB_RABBIT_USER="$GS_RABBIT_USER" \
  GS_STUB_RABBIT_PASSWORD="$GS_RABBIT_PASSWORD" GS_STUB_RABBIT_VHOST="$GS_RABBIT_VHOST" GS_STUB_SETTINGS_PIN=1234 \
    build-release/tools/backend-stub/backend-stub --port "$stub_port" --payloads "$work/payloads.json" \
    > "$work/stub.log" 2>&1 &
  harness_pids+=($!)
  stub_base="http://127.0.0.1:$stub_port"
  for _ in $(seq 50); do curl -fs "$stub_base/_stub/pos/status" >/dev/null 2>&1 && break; sleep 0.2; done

  cat > "$work/guest-screen.ini" <<INI
[backend]
auth_base_url=$stub_base
terminals_base_url=$stub_base
payloads_base_url=$stub_base
client_id=guest-screen
service_username=guest-screen-app
[device]
default_settings_pin=1234
[log]
console=${GS_HARNESS_CONSOLE:-false}
INI
  export GS_CONFIG_FILE="$work/guest-screen.ini"
  export GS_BACKEND_SERVICE_PASSWORD="$service_password"
  export GS_BENCH_RABBIT_HOST=127.0.0.1 GS_BENCH_RABBIT_PORT="$rabbit_port"
  export GS_BENCH_RABBIT_USER="$GS_RABBIT_USER" GS_BENCH_RABBIT_PASSWORD="$GS_RABBIT_PASSWORD"
  export GS_BENCH_RABBIT_VHOST="$GS_RABBIT_VHOST" GS_BENCH_POS_TERMINAL=pos-terminal-1
  export GS_BENCH_IMAGE_BASE="$stub_base/images"
  harness_payload='{"connection": {"terminal_id": "pos-terminal-1", "component_name": "iiko-plugin"}, "terminal_info": {"terminal": {"id": "pos-terminal-1", "name": "Касса 1"}, "terminal_group": {"id": "group-1", "name": "Зал"}, "restaurant": {"name": "Стенд", "company_name": "Стенд", "address": "ул. Примерная, 1"}}}'
}

harness_stop() {
  for p in "${harness_pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  [ -n "${work:-}" ] && tests/support/rabbit-node stop "$work/rabbit" "$rabbit_port" >/dev/null 2>&1 || true
}

# Runs a program in a real X window (Xvfb, the size of a till's screen) with a private secret
# store, as the display runs on a machine without a desktop.
harness_x() {
  xvfb-run -a -s '-screen 0 1280x720x24' tests/support/with_secret_service.sh "$@" -platform xcb
}
