#pragma once
// The kit's palette, font fragments, shipped fonts and the assets folder.
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace skelda {

// The palette: fifteen named colours in style-sheet text, in a fixed key order. The six-digit
// ones also serve as QColor names; the rgba() ones are for style sheets only.
struct Palette {
    QString bg, bg_side, panel, panel2, line, line_red, red, red_deep, red_soft, text, muted, dim,
        green, cyan, blue;

    // The colour under `key`; throws std::out_of_range for a key the palette lacks.
    const QString& operator[](const QString& key) const;
    bool contains(const QString& key) const;
    // (key, colour) in the palette's order.
    std::vector<std::pair<QString, const QString*>> items() const;
};

extern const Palette T;

// "'Poppins','Segoe UI Variable','Segoe UI',Arial,sans-serif"
extern const QString FONT;

// The assets folder (fonts, logo, avatar): ovix_modules/assets in the folder that holds the
// kit's library, as an absolute path. The build puts a copy there.
extern const QString ASSETS;

// Whether process, CPU, memory, disk and battery figures can be read on this system (the
// home dashboard's statistics card shows them only then). Fixed when the kit loads.
extern const bool HAS_SYSINFO;

// Style-sheet font declarations: family, pixel size (0.94 × size, ties to even, at least 9)
// and the weight cut to an integer.
QString F(double weight, double size);

// Registers every *.ttf directly inside ASSETS/fonts with Qt, once per process. Returns the
// ids Qt gave (-1 for a file it could not load); later calls return an empty list.
std::vector<int> load_fonts();
// The registration step itself, for one folder (no once-only guard).
std::vector<int> _register_fonts_in(const QString& folder);
// The *.ttf files directly inside `folder`, case-insensitively matched and sorted.
QStringList _ttf_files(const QString& folder);

// The avatar illustration's file.
QString girl_file();
// The picture in `file` scaled to height `h` (smooth), as the painters show it; null when the
// file cannot be read. The picture as decoded is not kept (it is several times the size of what
// is shown); the last few scaled ones are, so the pages of one height share one.
QPixmap scaled_picture(const QString& file, int h);
// Starts reading the picture in `file` on a thread of its own; the next scaled_picture() of that
// file takes it from there (waiting for it if need be) instead of reading the file itself.
void read_picture_ahead(const QString& file);
// The logo's file.
QString logo_file();

}  // namespace skelda
