#!/usr/bin/python3
"""A stand-in for a file manager: a small GTK window whose label can be dragged,
offering one path as a file URI (text/uri-list), as a file manager offers a
folder or a file.

Usage: drag_source.py PATH  (under an X server; ends when killed)
The window is titled "drag source" and placed at the screen's top left.
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402


def main():
    uri = Gio.File.new_for_path(sys.argv[1]).get_uri()
    window = Gtk.Window(title="drag source")
    window.set_default_size(240, 120)
    window.move(0, 0)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label=sys.argv[1]))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
