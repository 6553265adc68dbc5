# Sourced by the set-up scripts. ensure_packages PACKAGE... installs those of
# the Debian packages that are missing, with one apt-get update, through sudo
# when not run as root. A package of another architecture (wine32:i386) adds
# that architecture to dpkg first. Another installation on the machine may
# hold apt's or dpkg's lock: the commands wait for it.

# apt_wait COMMAND...: runs an apt command, again while another process holds
# apt's or dpkg's lock (up to about ten minutes).
apt_wait() {
    local err attempt
    err=$(mktemp)
    for attempt in $(seq 60); do
        if "$@" 2>"$err"; then
            rm -f "$err"
            return 0
        fi
        if ! grep -qiE "could not get lock|unable to acquire|is held by process" "$err"; then
            cat "$err" >&2
            rm -f "$err"
            return 1
        fi
        echo "setup: apt is busy with another installation; waiting" >&2
        sleep 10
    done
    cat "$err" >&2
    rm -f "$err"
    return 1
}

ensure_packages() {
    local missing=() p arch
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    for p in "${missing[@]}"; do
        if [[ $p == *:* ]]; then
            arch=${p##*:}
            if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                echo "setup: adding the $arch architecture"
                apt_wait "${sudo[@]}" dpkg --add-architecture "$arch"
            fi
        fi
    done
    echo "setup: installing ${missing[*]}"
    apt_wait "${sudo[@]}" apt-get update -qq
    apt_wait "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
}
