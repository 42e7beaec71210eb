#include "scribbard/website.h"

#include "zuvo/text.h"

namespace scribbard {

const QStringList WEBSITE_TRIGGERS = {
    "website banao", "website bana", "website bana do", "website banana", "site banao",
    "web page banao", "webpage banao", "create website", "build website", "make website",
    "build a website", "create a website", "make a website", "design website",
    "design a website", "landing page banao", "landing page bana", "create landing page",
    "portfolio banao", "portfolio bana", "portfolio website", "create portfolio",
    "make portfolio", "gaming website", "business website", "ecommerce website",
    "shop website", "restaurant website", "blog website", "dark website", "modern website",
    "neon website", "website with", "website for", "create web", "build web", "webpage bana",
    "web app bana", "create web app", "website chahiye", "ek website", "meri website",
    "naya website", "web site bana", "website design karo", "site design", "html website",
    "html page bana", "html file bana",
};

const QStringList WEB_WORDS = {"website", "web page", "webpage", "web app", "landing page",
                               "html page", "portfolio site"};

const QStringList ACTION_WORDS = {"bana", "banao", "create", "build", "make",
                                  "design", "chahiye", "develop", "likhna"};

static bool any_in(const QString& text, const QStringList& words) {
    for (const QString& w : words)
        if (text.contains(w)) return true;
    return false;
}

bool is_website_command(const QString& text) {
    const QString t = zuvo::strip(text.toLower());
    if (any_in(t, WEBSITE_TRIGGERS)) return true;
    return any_in(t, WEB_WORDS) && any_in(t, ACTION_WORDS);
}

}  // namespace scribbard
