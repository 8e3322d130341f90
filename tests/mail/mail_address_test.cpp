/*
 * Tests the address helpers on text a person types: ParseMailbox yields a display name or nothing,
 * EnvelopeAddress gives the bare address for the SMTP envelope, and HasControlCharacter spots
 * bytes that must not reach it.
 */
#include <gtest/gtest.h>

#include <string>

#include "mail/mail_address.h"

namespace quillory::mail {
namespace {

TEST(MailAddressTest, TakesTheBareAddressOfWhatAPersonTypes) {
    struct Case {
        std::string typed;
        bool mailbox;
        std::string name, envelope;
    } cases[] = {
        {"kate@example.org", true, "", "kate@example.org"},
        {"Jos\xC3\xA9 P\xC3\xA9rez <jose@example.org>", true, "Jos\xC3\xA9 P\xC3\xA9rez", "jose@example.org"},
        {"  Bob <bob@example.org>  ", true, "Bob", "bob@example.org"},
        {"\"Miller, Ann\" <ann@example.org>", true, "Miller, Ann", "ann@example.org"},
        {"<ann@example.org>", true, "", "ann@example.org"},
        {"ann@example.org, ben@example.org", true, "", "ann@example.org"},
        {"", false, "", ""},
        {"   ", false, "", ""},
        {"<<<", false, "", "<<<"},
    };
    for (const auto& c : cases) {
        auto mailbox = ParseMailbox(c.typed);
        ASSERT_EQ(mailbox.has_value(), c.mailbox) << c.typed;
        if (mailbox) {
            EXPECT_EQ(mailbox->name, c.name) << c.typed;
        }
        // Checked even when parsing fails: blank text gives an empty envelope, and unparseable
        // text comes back as typed.
        EXPECT_EQ(EnvelopeAddress(c.typed), c.envelope) << c.typed;
    }
}

TEST(MailAddressTest, FindsControlCharacters) {
    EXPECT_FALSE(HasControlCharacter("Jos\xC3\xA9 <jose@example.org>"));
    // A CR LF that would begin a new SMTP command, a lone CR or LF, a tab, a NUL (built with its
    // length so it is kept) and DEL.
    for (std::string text : std::initializer_list<std::string>{"a@b\r\nRCPT TO:<c@d>", "a@b\n", "a@b\r",
                                                               "a\tb@c", std::string("a\0b", 3), "a\x7F"})
        EXPECT_TRUE(HasControlCharacter(text)) << text;
}

}  // namespace
}  // namespace quillory::mail
