#!/bin/sh
# Puts Quintora Online into the desktop's menu: the desktop entry and the icon under
# ~/.local/share, the entry starting the launcher in FOLDER.
#   install-menu-entry.sh FOLDER
set -eu
if [ $# -ne 1 ] || [ ! -x "$1/launcher" ]; then
  echo "usage: $0 FOLDER   (FOLDER holds the launcher)" >&2
  exit 1
fi
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/icons/hicolor/256x256/apps"
cp "$here/quintora-online.png" "$data/icons/hicolor/256x256/apps/quintora-online.png"
# The folder goes into the entry quoted as it is; characters that would need escaping there
# (quotes, backslashes, dollars, backquotes, line breaks) are refused.
case $folder in *[\"\\\$\`]* | *"
"*) echo "the folder's name holds a character a desktop entry cannot take as it is" >&2; exit 1 ;; esac
escaped=$(printf '%s' "$folder" | sed 's/[&|]/\\&/g')
sed "s|@FOLDER@|$escaped|g" "$here/quintora-online.desktop" >"$data/applications/quintora-online.desktop"
echo "Quintora Online is in the menu (entry $data/applications/quintora-online.desktop)"
