"""What the window manager does for a person: asks a window to close, as its close
button does (the WM_DELETE_WINDOW message of the X protocol)."""
import time

from Xlib import X, display, protocol

from quillory_driver import FAILURE_LIMIT


def _windows(node):
    yield node
    for child in node.query_tree().children:
        yield from _windows(child)


def _mapped_windows_of(screen_display, pid):
    pid_atom = screen_display.intern_atom("_NET_WM_PID")
    for window in _windows(screen_display.screen().root):
        try:
            prop = window.get_full_property(pid_atom, X.AnyPropertyType)
            if prop is None or pid not in prop.value:
                continue
            if window.get_attributes().map_state != X.IsViewable:
                continue
            yield window
        except Exception:
            continue


def _title(screen_display, window):
    name = window.get_full_property(screen_display.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
    if name is not None:
        value = name.value
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
    return window.get_wm_name() or ""


def main_window(screen_display, pid, title_starts_with="Quillory"):
    """The shown top-level window of process `pid` whose title starts so; message boxes,
    which may carry the same title, stand over a window and are passed by."""
    for window in _mapped_windows_of(screen_display, pid):
        if _title(screen_display, window).startswith(title_starts_with) and window.get_wm_transient_for() is None:
            return window
    return None


def send_close(screen_display, window):
    """WM_DELETE_WINDOW, the message a window manager's close button sends."""
    protocols = screen_display.intern_atom("WM_PROTOCOLS")
    delete = screen_display.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    # A round trip, not a flush: the X server drops the requests it has not read yet when
    # it sees the connection close, and on a busy machine the close comes right behind
    # the message.
    screen_display.sync()


def request_close(pid, title_starts_with):
    """Sends WM_DELETE_WINDOW to the shown window of process `pid` whose title starts so."""
    screen_display = display.Display()
    try:
        deadline = time.time() + FAILURE_LIMIT
        while time.time() < deadline:
            window = main_window(screen_display, pid, title_starts_with)
            if window is not None:
                send_close(screen_display, window)
                return
            time.sleep(0.2)
        raise TimeoutError(f"no shown window titled {title_starts_with!r}")
    finally:
        screen_display.close()
