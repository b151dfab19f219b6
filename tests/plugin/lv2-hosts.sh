#!/usr/bin/env bash
# The LV2 plug-in in Debian's LV2 hosts, as a user's host would load it:
#   - lilv (lv2ls, lv2info) finds the bundle without errors, with its stereo
#     audio ports, and its description declares the 47 parameters, each
#     scale point within its parameter's range, no author link that leads
#     back to the description, and nothing without a name;
#   - jalv runs it on a JACK server (dummy backend): a tone played into its
#     inputs comes out of its outputs at the same level, and the plug-in
#     opens no connection to the running sound server;
#   - jalv runs it just as well from a saved state whose state string
#     states a forged size;
#   - jalv.gtk3 shows its editor on an X screen with the scope's trace of
#     the tone, and the channel chosen by its label is the one that comes out.
#
# Usage: lv2-hosts.sh <folder with the LV2 bundle> <tone client> <level probe>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

lv2_dir="$1" tone_client="$2" probe="$3"
uri="urn:morvel-media:varnel-scope"
tone_db=-12
# The RMS level of a sine of that peak level.
expected_rms=$(awk -v db="$tone_db" 'BEGIN { printf "%.2f", db - 10 * log(2) / log(10) }')

for tool in lv2ls lv2info jalv jalv.gtk3 jackd jack_connect jack_disconnect pulseaudio pactl Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "lv2-hosts: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    varnel_stop "${pids[@]}"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LV2_PATH="$lv2_dir"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# lilv sees exactly this plug-in, and says nothing else.
found="$(lv2ls 2>"$work/lv2ls.err")"
[ "$found" = "$uri" ] || fail "lv2ls lists '$found'"
[ ! -s "$work/lv2ls.err" ] || fail "lv2ls: $(cat "$work/lv2ls.err")"

lv2info "$uri" >"$work/info" 2>"$work/info.err"
[ ! -s "$work/info.err" ] || fail "lv2info: $(cat "$work/info.err")"
for direction in Input Output; do
    ports=$(awk -v kind="lv2core#${direction}Port" '
        /^\tPort [0-9]+:/ { if (audio && way) n++; audio = way = 0 }
        /lv2core#AudioPort/ { audio = 1 }
        index($0, kind) { way = 1 }
        END { if (audio && way) n++; print n + 0 }' "$work/info")
    [ "$ports" -eq 2 ] || fail "$ports audio ${direction,,} ports"
done
parameters=$(grep -c "a lv2:Parameter" "$lv2_dir"/*/dsp.ttl || true)
[ "$parameters" -eq 47 ] || fail "$parameters parameters declared"
outside=$(awk '
    /^plug:/ { name = $1 }
    /lv2:minimum/ { min = $2 + 0 }
    /lv2:maximum/ { max = $2 + 0 }
    /rdf:value/ { v = $2 + 0; if (v < min || v > max) print name, v, "outside", min, "to", max }' "$lv2_dir"/*/dsp.ttl)
[ -z "$outside" ] || fail "scale points outside their range: $outside"
! grep -E "^\s*Author (Email|Homepage):.*file:" "$work/info" || fail "an author link to the description"
! grep -n 'rdfs:label ""' "$lv2_dir"/*/*.ttl || fail "something without a name"
echo "lilv: $uri, stereo in and out, 47 parameters, scale points in range, no empty names or links"

# A sound server of our own, reachable like a desktop's.
export PULSE_SERVER="unix:$work/pulse/native" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -p "$work/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --realtime=no \
    --high-priority=no --log-target=stderr \
    "--load=module-null-sink sink_name=varnel_test" \
    "--load=module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "pulseaudio did not start: $(cat "$work/pulse.log")"

# A JACK server of our own, so that parallel runs do not meet.
export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="varnel-lv2-$$"
varnel_start_jackd "$work/jackd.log" && started=1 || started=0
pids+=("$varnel_jackd_pid")
[ "$started" = 1 ] || fail "jackd did not start: $(cat "$work/jackd.log")"

"$tone_client" 1000 "$tone_db" none >"$work/tone.log" 2>&1 &
pids+=($!)

# Starts a host on the plug-in as JACK client $2, with the host's further
# options, and feeds it the tone.
run_host() {
    local host="$1" name="$2"
    shift 2
    # jalv's console ends at the end of its input: keep it open.
    (sleep 600 | exec "$host" -n "$name" -x "$@" "$uri") >"$work/$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q "^$name:audio_in_2\$" && break; sleep 0.1; done
    for c in 1 2; do
        jack_connect "VarnelTone:out_$c" "$name:audio_in_$c" || fail "$host did not start: $(cat "$work/$name.log")"
    done
}

# Measures the outputs of the host that runs as JACK client $2: both at $3
# dBFS RMS. $1 says what is measured.
expect_output() {
    local what="$1" name="$2" expected="$3" levels port level
    levels="$("$probe" "$name:audio_out_1" "$name:audio_out_2" 1)" || fail "no output to measure: $(cat "$work/$name.log")"
    echo "$what: $levels" | tr '\n' ' '
    echo
    while read -r port level; do
        awk -v l="$level" -v e="$expected" 'BEGIN { exit !(l > e - 0.1 && l < e + 0.1) }' ||
            fail "$what: $port at $level dBFS, expected $expected"
    done <<<"$levels"
}

run_host jalv scope
levels="$("$probe" VarnelTone:out_1 VarnelTone:out_2 1)" || fail "no tone to measure"
echo "tone in: $levels" | tr '\n' ' '
echo
expect_output "jalv out" scope "$expected_rms"

# A state folder as jalv saves one, with a forged state string: the plug-in
# refuses the string and runs on as it was.
n=0
for forged in -1.AAAA 2000000000.AAAA; do
    n=$((n + 1))
    mkdir -p "$work/state$n"
    cat >"$work/state$n/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<> a pset:Preset ;
    lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$forged" ] .
EOF
    run_host jalv "forged$n" -l "$work/state$n"
    expect_output "jalv -l, state string \"$forged\"" "forged$n" "$expected_rms"
done

clients="$(pactl list short clients)"
[ "$(wc -l <<<"$clients")" -eq 1 ] || fail "clients of the sound server besides pactl: $clients"
echo "sound server: no connection from the plug-in"

# The editor in jalv.gtk3 on an X screen of our own.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

run_host jalv.gtk3 scopeui
window="$(timeout 20 xdotool search --sync --onlyvisible --name "^Varnel Scope\$" | head -n 1)" ||
    fail "no editor window: $(cat "$work/scopeui.log")"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 960 ] && [ "$HEIGHT" -eq 460 ] || fail "editor window $WIDTH x $HEIGHT"
import -window root "$work/shot.png"

# The scope's plot, below the header and the panel's title: the tone draws a
# band of bright rows across its middle; silence would leave none.
plot="$((WIDTH - 60))x$((HEIGHT - 120))+$((X + 30))+$((Y + 90))"
bright_rows=$(convert "$work/shot.png" -crop "$plot" +repage -colorspace Gray -threshold 43% \
    -scale "1x$((HEIGHT - 120))!" -threshold 90% -format "%[fx:mean*h]" info:)
bright_rows=${bright_rows%.*}
echo "jalv.gtk3: editor $WIDTH x $HEIGHT, $bright_rows rows of trace"
[ "$bright_rows" -ge 40 ] || { cp "$work/shot.png" "${TMPDIR:-/tmp}/varnel-lv2-editor.png"; fail "no trace in the editor (picture in ${TMPDIR:-/tmp}/varnel-lv2-editor.png)"; }

# The channel as a host offers it, by the labels of its scale points: with
# the tone on the left input alone, "Left" puts all of it on both outputs
# and "Mid" half of it. jalv passes a parameter's value on to the plug-in
# only while it shows the plug-in's editor.
point_value() {
    awk -v parameter="plug:$1" -v label="rdfs:label \"$2\" ;" '
        $1 == parameter { inside = 1 }
        /^$/ { inside = 0 }
        inside && index($0, label) { found = 1; next }
        found { print $2; exit }' "$lv2_dir"/*/dsp.ttl
}
half_rms=$(awk -v e="$expected_rms" 'BEGIN { printf "%.2f", e - 20 * log(2) / log(10) }')
for choice in "Left $expected_rms" "Mid $half_rms"; do
    read -r label level <<<"$choice"
    value="$(point_value channelMode "$label")"
    [ -n "$value" ] || fail "no scale point \"$label\" of channelMode"
    name="scope${label,,}"
    # jalv knows a parameter by the symbol that lilv makes of its URI: the
    # part after the scheme, with '_' for each character that a symbol cannot hold.
    symbol="$(tr -c 'A-Za-z0-9_' _ <<<"${uri#*:}:channelMode" | head -c -1)"
    run_host jalv.gtk3 "$name" -c "$symbol=$value"
    jack_disconnect VarnelTone:out_2 "$name:audio_in_2"
    sleep 0.5
    expect_output "jalv.gtk3, Channel \"$label\" ($value), the tone on the left input" "$name" "$level"
done

echo "LV2 hosts: all checks passed"
