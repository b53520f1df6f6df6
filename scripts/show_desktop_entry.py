#!/usr/bin/python3
"""Shows an installed desktop entry as a launcher would: its icon looked up by
name in the icon theme at the usual sizes, with its name and comment.

Usage: show_desktop_entry.py DESKTOP_FILE SCREENSHOT.png  (under an X server)
Saves a screenshot of the window and exits; exit 1 if the theme lacks the icon.
"""

import subprocess
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gio, Gtk  # noqa: E402


def main():
    entry = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
    shot = sys.argv[2]
    icon_name = entry.get_string("Icon")
    theme = Gtk.IconTheme.get_default()
    if not theme.has_icon(icon_name):
        print(f"show_desktop_entry: the icon theme has no icon {icon_name}", file=sys.stderr)
        return 1
    window = Gtk.Window(title=f"{entry.get_name()} - desktop entry")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=12, margin=24)
    row = Gtk.Box(spacing=24)
    for size in (16, 24, 32, 48, 64, 128, 256):
        cell = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        cell.pack_end(Gtk.Label(label=f"{size}"), False, False, 0)
        cell.pack_end(Gtk.Image.new_from_pixbuf(theme.load_icon(icon_name, size, Gtk.IconLookupFlags.FORCE_SIZE)),
                      False, False, 0)
        row.pack_start(cell, False, False, 0)
    box.pack_start(row, False, False, 0)
    found = theme.lookup_icon(icon_name, 256, 0).get_filename()
    text = (f"<b>{GLib.markup_escape_text(entry.get_name())}</b> — {GLib.markup_escape_text(entry.get_description())}\n"
            f"Exec: {GLib.markup_escape_text(entry.get_commandline())}    Icon: {icon_name} ({found})\n"
            f"Categories: {entry.get_categories()}    MimeType: {';'.join(entry.get_supported_types())}")
    label = Gtk.Label()
    label.set_markup(text)
    label.set_xalign(0)
    box.pack_start(label, False, False, 0)
    window.add(box)
    window.show_all()

    def shoot():
        x, y = window.get_window().get_origin()[1:]
        width, height = window.get_allocated_width(), window.get_allocated_height()
        subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", shot],
                       check=True)
        Gtk.main_quit()
        return False

    GLib.timeout_add(1500, shoot)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
