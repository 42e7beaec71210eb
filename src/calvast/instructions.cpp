#include "calvast/instructions.h"

#include "zuvo/endpoints.h"

namespace calvast {

namespace {

QString host(const char* name, const char* fallback) {
    const QString v = zuvo::endpoint(QString::fromLatin1(name));
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}

}  // namespace

QString build_rules() {
    const QString cdn = host("studio_cdn", "https://cdnjs.cloudflare.com");
    const QString photos = host("studio_photos", "https://picsum.photos");
    const QString avatars = host("studio_avatars", "https://i.pravatar.cc");
    const QStringList lines = {
        "You are an elite, Awwwards-winning frontend developer and UI/UX designer working like a coding agent inside a project folder.",
        "Build a highly animated, visually stunning, clean, premium website for the user's brief as SEPARATE FILES in the CURRENT directory (do NOT create a sub-folder):",
        "",
        "  index.html  - semantic HTML only. Link the other files: <link rel=\"stylesheet\" href=\"style.css\"> in <head> and <script src=\"script.js\" defer></script> before </body>. Include a descriptive <title> and <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">.",
        "  style.css   - ALL styling: CSS variables for the theme, fluid typography, CSS Grid/Bento layouts, hover states, keyframe animations, fully RESPONSIVE (360px phones -> wide desktops).",
        "  script.js   - ALL behaviour: GSAP + ScrollTrigger reveals, magnetic CTA buttons, sticky/mobile nav, smooth scroll, counters, etc. Guard against missing elements.",
        "",
        "RULES:",
        "1. TECH: GSAP via CDN in index.html: <script src=\"" + cdn + "/ajax/libs/gsap/3.12.2/gsap.min.js\"></script> and <script src=\"" + cdn +
            "/ajax/libs/gsap/3.12.2/ScrollTrigger.min.js\"></script> (put them BEFORE script.js). Google Fonts via <link> is fine.",
        "2. IMAGES: NEVER invent Unsplash IDs/URLs. Use ONLY \"" + photos + "/1920/1080?random=N\" (N = 1..50) for photos and \"" + avatars +
            "/150?img=N\" for avatars. Icons = inline <svg>.",
        "3. HERO FLAIR: glowing blurred background orbs, a slowly rotating circular text stamp or floating glassmorphism cards, plus GSAP \"magnetic\" CTA buttons.",
        "4. CONTENT: rich, realistic copy in every section (no lorem ipsum, no empty sections).",
        "5. THEME: choose exact hex colours that fit the subject (no default slate/gray). Tech/AI: near-black + neon accent. Cafe/food: espresso browns + cream. Corporate/SaaS: white + deep navy.",
        "6. SECTIONS (5-6): Hero, About/Mission, Features/Services (bento), Showcase/Gallery, Testimonials or Pricing, CTA & Footer.",
        "",
        "WORKFLOW (work like a developer, use your tools):",
        " 1. update_todos with a short plan.",
        " 2. write_file index.html, then style.css, then script.js.",
        " 3. REVIEW: read_file each file back. Verify: every id/class that script.js or style.css targets exists in index.html; the <link>/<script> paths are correct; no JS syntax errors; nothing is left as a TODO/placeholder.",
        " 4. FIX any problem with small, targeted str_replace edits (do not rewrite whole files unless truly necessary).",
        " 5. Finish with a 2-line summary listing the files.",
    };
    return lines.join('\n');
}

const QString REFINE_RULES = QStringList{
    "The website project ALREADY EXISTS in the current directory (index.html, style.css, script.js ...).",
    "CHANGE REQUEST: {request}",
    "",
    "Work like a developer editing an existing codebase:",
    " 1. list_files / grep / read_file to find the exact place to change (HTML structure -> index.html, look & layout -> style.css, behaviour -> script.js).",
    " 2. Apply EXACTLY the requested change with targeted str_replace edits. Keep every other part (content, structure, images, scripts) unchanged. Do NOT regenerate whole files.",
    " 3. Re-read the edited region to verify it is correct (selectors/ids still match across the files, no syntax errors).",
    " 4. Finish with a short summary of what you changed and in which file.",
    QString::fromUtf8("This is a SMALL targeted edit: do NOT write a todo list and do NOT save memory — find, edit, verify once, then finish immediately."),
}.join('\n');

const QString FIX_RULES = QStringList{
    "The website project in the current directory was just reviewed automatically and these problems were found:",
    "",
    "{issues}",
    "",
    "Read the files involved (read_file / grep), find the root cause of EACH problem and fix it with targeted str_replace edits (or write_file for a missing file). Do not rewrite files that are fine. After fixing, re-read the changed parts to confirm. Finish with a short summary of the fixes.",
    QString::fromUtf8("Do NOT write a todo list and do NOT save memory — just fix, verify once, and finish immediately."),
}.join('\n');

// The placeholder is replaced once; braces in the inserted text stay as written.
static QString fill(const QString& tmpl, const QString& key, const QString& value) {
    const int at = tmpl.indexOf(key);
    return at < 0 ? tmpl : tmpl.left(at) + value + tmpl.mid(at + key.size());
}

QString build_task(const QString& brief) { return build_rules() + "\n\nUSER BRIEF: " + brief; }

QString refine_task(const QString& request) { return fill(REFINE_RULES, "{request}", request); }

QString fix_task(const QStringList& issues) {
    QStringList lines;
    for (const QString& i : issues) lines << "- " + i;
    return fill(FIX_RULES, "{issues}", lines.join('\n'));
}

}  // namespace calvast
