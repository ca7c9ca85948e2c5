// The Host online page and the player-name field it shares with the Join page. What they edit
// is kept in the settings; the lobby they open is the launcher's online session.
#pragma once

namespace launcher {

class Launcher;

void DrawHostPage(Launcher& app);
// The player's name, cleaned as it is typed and saved once editing ends.
void PlayerNameField(Launcher& app);

}  // namespace launcher
