/*
 * Checks which addresses may be opened: http, https and file, with the scheme in capitals accepted
 * too. A web address without a host, any other scheme in the table and an empty text are refused.
 */
#include "platform/url_opener.h"

#include <gtest/gtest.h>

namespace zembra {
namespace {

TEST(UrlOpener, OpensOnlyWebAddressesAndLocalFiles)
{
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://example.org/downloads/zembra.deb", true},
        {"HTTP://example.org/", true},
        {"file:///tmp/report.pdf", true},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"x-scheme-handler:run", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlOpener::isAllowed(QUrl(QString::fromUtf8(c.url))), c.allowed);
    }
}

} // namespace
} // namespace zembra
