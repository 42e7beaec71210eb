#pragma once
// The splash's layout table, in design-canvas units (a BASE_W × BASE_H canvas, y downward).
#include <QRectF>
#include <array>

namespace dawnsheet {

struct Tile {
    const char* icon;
    const char* title;
    const char* caption;
};

constexpr double BASE_W = 1672.0;
constexpr double BASE_H = 941.0;
constexpr std::array<Tile, 5> TILES = {{
    {"brain", "THINKS", "Understands You"},
    {"mic", "LISTENS", "Natural Voice"},
    {"bolt", "AUTOMATES", "Gets Things Done"},
    {"monitor", "CONTROLS", "Your PC"},
    {"shield", "PROTECTS", "Your Privacy"},
}};
constexpr std::array<double, 5> TILE_X = {1055.0, 1170.0, 1285.0, 1399.0, 1513.0};
constexpr double TILE_Y = 694.0;
constexpr double TILE_W = 101.5;
constexpr double TILE_H = 109.0;
// Progress (percent) from which each tile is lit.
constexpr std::array<double, 5> TILE_AT = {8.0, 22.0, 38.0, 54.0, 70.0};
constexpr double BAR_X = 1056.0;
constexpr double BAR_Y = 604.0;
constexpr double BAR_W = 444.0;
constexpr double BAR_H = 20.0;
inline QRectF PANEL() { return QRectF(1047.0, 667.0, 568.0, 232.0); }
inline QRectF PANEL_BAR() { return QRectF(1040.0, 556.0, 582.0, 86.0); }

}  // namespace dawnsheet
