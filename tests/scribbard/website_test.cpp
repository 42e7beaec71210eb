#include <gtest/gtest.h>

#include "scribbard/website.h"

using scribbard::is_website_command;

TEST(Website, DetectionTable) {
    const struct {
        const char* text;
        bool want;
    } cases[] = {
        {"", false},
        {"   \t\n ", false},
        {"WEBSITE BANAO", true},
        {"  build a website for my bakery  ", true},
        {"website", false},
        {"Create a new landing page", true},
        {"make me a logo", false},
        {"open my website", false},
        {"makeup tips for my website", true},
        {"is site ka design kaisa hai", false},
        {"webpage banao", true},
        {"webpage likhna", true},
        {"mujhe ek website chahiye", true},
        {"html file bana do", true},
        {"Develop a WEB APP", true},
        {"what's the weather", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_website_command(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(Website, ListsHaveTheirSizes) {
    EXPECT_EQ(scribbard::WEBSITE_TRIGGERS.size(), 49);
    EXPECT_EQ(scribbard::WEB_WORDS.size(), 7);
    EXPECT_EQ(scribbard::ACTION_WORDS.size(), 9);
}
