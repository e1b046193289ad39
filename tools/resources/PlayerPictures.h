#pragma once

#include <QString>

// Draws the player panel's control pictures into <root>/image/playerView/.
bool drawPlayerPictures(const QString& root);
// Draws the view-mode bar's pictures into <root>/image/modeView/, captioned in English
// ("_en") and Japanese ("_jp").
bool drawModePictures(const QString& root);
