# Sourced by the smoke tests: what has the keyboard of the X server that DISPLAY names.

# The window that has the keyboard's focus, or nothing.
focused_window() {
    xdotool getwindowfocus 2> /dev/null || true
}

# Whether the window `1` is shown at the size of a dialog at least. Between one dialog and the
# next the focus may rest a moment on a window of one pixel that the toolkit keeps for itself.
is_dialog_sized() {
    local WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$1" 2> /dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    ((WIDTH >= 50 && HEIGHT >= 30))
}

# Waits until a window other than the ones given, of a dialog's size, has the keyboard's focus, as
# a dialog that has just opened takes it and then takes keys; false after 30 seconds.
await_focus_elsewhere() {
    local now
    for _ in $(seq 150); do
        now=$(focused_window)
        if [[ -n $now && $now != 0 && " $* " != *" $now "* ]] && is_dialog_sized "$now"; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# The windows shown, one a line.
shown_windows() {
    xdotool search --onlyvisible --name '.' 2> /dev/null | sort || true
}

# Waits until a window is shown that the list `1` (of shown_windows) does not hold, as a dialog
# that has just opened is, gives it the keyboard and prints it; false after 30 seconds. For wine,
# whose windows take the keyboard through a window of its own, so that the focus tells nothing.
await_new_window() {
    local new
    for _ in $(seq 150); do
        new=$(comm -13 <(printf '%s\n' "$1") <(shown_windows) | head -n1)
        if [[ -n $new ]]; then
            xdotool windowfocus --sync "$new" 2> /dev/null || true
            echo "$new"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
