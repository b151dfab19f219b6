# Shared by scripts/run and scripts/test: installs the Debian packages the
# build needs, then configures and builds. Quiet when everything is present.

set -euo pipefail

VARNEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

varnel_build_packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libfftw3-dev libpulse-dev
)

varnel_test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
    xvfb xauth jackd2 pulseaudio pulseaudio-utils imagemagick xdotool
    clang libclang-rt-14-dev
    lilv-utils jalv
    # LV2 plug-ins of other makers, as on a user's machine: LV2 hosts load
    # every bundle they find, and these declare plug-in classes of their own.
    x42-plugins
)

# Installs whichever of the given packages are missing.
varnel_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds into the given folder; extra arguments go to CMake.
varnel_build() {
    local dir="$1"; shift
    local targets=()
    if [ -n "${VARNEL_TARGETS:-}" ]; then targets=(--target ${VARNEL_TARGETS}); fi
    cmake -S "$VARNEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    local log="$dir/build.log"
    if ! cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >"$log" 2>&1; then
        # Without "|| true", pipefail would end the script here, before the
        # log is named, when grep finds nothing or head closes the pipe.
        grep -E -A5 "error|FAILED" "$log" | head -n 80 || true
        echo "Build failed; the full log is $log"
        return 1
    fi
    grep -E "warning:" "$log" || true
}

# The application of an edition word (suite, levels, spectrum, gonio,
# spectrogram): sets varnel_app_name ("Varnel Levels") and varnel_target
# ("VarnelLevels").
varnel_editions="suite levels spectrum gonio spectrogram"
varnel_edition() {
    case "$1" in
        suite | levels | spectrum | gonio | spectrogram) ;;
        *) echo "Unknown edition '$1': one of $varnel_editions" >&2; return 1 ;;
    esac
    varnel_app_name="Varnel ${1^}"
    varnel_target="Varnel${1^}"
}

# Starts a JACK server on the dummy backend under the name in
# JACK_DEFAULT_SERVER, its output going to the given log, and waits until it
# answers; sets varnel_jackd_pid. Servers start one at a time: the first one
# on a machine creates JACK's shared registry, and two creating it at once
# can leave an application's client without audio. The first answer counts:
# a second jack_lsp right after the first one can be refused while the server
# still tears down the first one's socket, which has the same name.
varnel_start_jackd() {
    local log="$1" lock answered=1
    exec {lock}>"${TMPDIR:-/tmp}/varnel-jackd-$(id -u).lock"
    flock "$lock"
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$log" 2>&1 {lock}>&- &
    varnel_jackd_pid=$!
    for _ in $(seq 100); do
        if jack_lsp >/dev/null 2>&1; then
            answered=0
            break
        fi
        sleep 0.1
    done
    exec {lock}>&-
    return "$answered"
}

# Ends the given background processes, the last started first, so that each
# client leaves while its servers still run: a JACK client whose server is
# gone can hang in its close. Whatever has not ended 3 s after its TERM is
# killed.
varnel_stop() {
    local i pid killer
    for ((i = $#; i >= 1; i--)); do
        pid="${!i}"
        kill "$pid" 2>/dev/null || continue
        (sleep 3; kill -9 "$pid") >/dev/null 2>&1 &
        killer=$!
        wait "$pid" 2>/dev/null || true
        kill "$killer" 2>/dev/null || true
    done
}
