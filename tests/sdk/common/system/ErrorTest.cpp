/*
 * These tests pin how Error renders itself as text, records where it was constructed, copies its
 * cause chain, masks session ids in URL values and shortens source paths, and how ErrorReport,
 * Result and ErrorHandler build on Error. The helpers locationLine and chainOfThree produce the
 * expected location header and a shared three-level chain, so the expected strings stay
 * independent of file layout.
 */
#include "common/system/Error.h"
#include "common/system/ErrorHandler.h"
#include "common/system/ErrorReport.h"
#include "common/system/Result.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

// Rebuilds the "[ path:line ]" header that toString writes before each block, with the path
// shortened by the same shortSourcePath rule.
std::wstring locationLine(const Error& error)
{
    return L"[ " + fromUtf8(shortSourcePath(error.getFile())) + L":" + std::to_wstring(error.getLine()) + L" ]";
}

// The chain runs top, then middle, then root; the middle error has no context, so reports show one
// block without entries.
Error chainOfThree()
{
    Error root(L"Disk full.", {{L"Path", L"/tmp/x"}});
    Error middle(L"Write failed.");
    middle.setCause(root);
    Error top(L"Install failed.", {{L"id", L"core"}});
    top.setCause(middle);
    return top;
}

TEST(Error, TextFormShowsMessageContextAndCauseBlocks)
{
    Error cause(L"Transfer failed.", {{L"HTTP error code", L"503"}});
    Error error(L"Request failed.", {{L"URL", L"https://example.test/x"}, {L"message", L"lower case key"}});
    error.setCause(cause);
    // Each error becomes a header, the message and its entries indented by two spaces, in
    // insertion order with keys kept as written; a blank line separates an error from its cause.
    const std::wstring expected = locationLine(error) + L"\nRequest failed.\n  URL: https://example.test/x\n"
                                  L"  message: lower case key\n\n" +
                                  locationLine(cause) + L"\nTransfer failed.\n  HTTP error code: 503\n";
    EXPECT_EQ(error.toString(), expected);
}

TEST(Error, RecordsTheSourceLocationOfItsConstruction)
{
    // The Error on the next line must report that line, so the expected value is one past the
    // current line.
    const auto line = std::source_location::current().line() + 1;
    Error error(L"x");
    EXPECT_EQ(error.getLine(), line);
    EXPECT_TRUE(endsWith(std::string(error.getFile()), "ErrorTest.cpp"));
}

TEST(Error, ContextOnlyAndEmptyErrorsHaveNoMessage)
{
    // The key is printed verbatim and then followed by ": ", which gives "CURL error: : timeout";
    // with no message, no message line appears.
    Error contextOnly(ErrorContext{{L"CURL error: ", L"timeout"}});
    EXPECT_EQ(contextOnly.toString(), locationLine(contextOnly) + L"\n  CURL error: : timeout\n");
    EXPECT_EQ(contextOnly.getMessage(), L"");
    EXPECT_TRUE(Error().isEmpty());
    EXPECT_FALSE(contextOnly.isEmpty());
    EXPECT_EQ(buildErrorReport(contextOnly).message, L"");
}

TEST(Error, CopiesOwnTheirCauseChain)
{
    // Replacing the copy's cause leaves the original's two-level chain intact, so a copy does not
    // share cause objects with its source.
    Error original = chainOfThree();
    Error copy = original;
    copy.setCause(Error(L"Other."));
    EXPECT_EQ(original.getCause()->getMessage(), L"Write failed.");
    EXPECT_EQ(original.getCause()->getCause()->getMessage(), L"Disk full.");
    EXPECT_EQ(copy.getCause()->getMessage(), L"Other.");
    EXPECT_EQ(copy.getCause()->getCause(), nullptr);
}

TEST(Error, AddressesLoseTheirCredentials)
{
    Error error(L"Request failed.", {{L"URL", L"https://x.test/data/getSession?session_id=abc&affiliate=7"}});
    // Only the session_id value becomes "***"; the other query parameter keeps its value.
    EXPECT_EQ(error.getEntries()[1].second, L"https://x.test/data/getSession?session_id=***&affiliate=7");
}

struct SourcePathCase {
    const char* path;
    const char* expected;
};

class ShortSourcePath : public testing::TestWithParam<SourcePathCase> {};

TEST_P(ShortSourcePath, KeepsThePathFromTheFolderHoldingSrc)
{
    EXPECT_EQ(shortSourcePath(GetParam().path), GetParam().expected);
}

// The cut keeps the path from the folder above the last "src", so "/b/installer/src/a/src" gives
// "a/src". A generated folder keeps "out/generated". Separators stay as given, and ".." is not
// resolved. Paths with no match, with src directly under the root, or already starting at the kept
// folder come back unchanged, and an empty path stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortSourcePath,
    testing::Values(SourcePathCase{"/home/b/proj/sdk/src/common/system/Log.cpp", "sdk/src/common/system/Log.cpp"},
                    SourcePathCase{"C:\\b\\build\\..\\sdk\\src\\common\\system\\D.cpp", "sdk\\src\\common\\system\\D.cpp"},
                    SourcePathCase{"/b/installer/src/a/src/x.cpp", "a/src/x.cpp"},
                    SourcePathCase{"/b/out/generated/res.cpp", "out/generated/res.cpp"},
                    SourcePathCase{"/b/nothing/here.cpp", "/b/nothing/here.cpp"},
                    SourcePathCase{"/src/x.cpp", "/src/x.cpp"}, SourcePathCase{"sdk/src/x.cpp", "sdk/src/x.cpp"},
                    SourcePathCase{"/sdk/src/x.cpp", "/sdk/src/x.cpp"}, SourcePathCase{"", ""}));

TEST(ErrorReport, CollectsMessagesDetailsAndVersion)
{
    const Error error = chainOfThree();
    const ErrorReport report = buildErrorReport(error);
    const std::wstring file = fromUtf8(shortSourcePath(error.getFile()));
    // Messages are joined from the top of the chain down with newlines.
    EXPECT_EQ(report.message, L"Install failed.\nWrite failed.\nDisk full.");
    // Each error adds a "- path:line" block with its entries indented, and the version text closes
    // the details.
    const std::wstring expectedDetails = L"- " + file + L":" + std::to_wstring(error.getLine()) + L"\n  id: core\n\n- " +
                                         file + L":" + std::to_wstring(error.getCause()->getLine()) + L"\n\n- " + file +
                                         L":" + std::to_wstring(error.getCause()->getCause()->getLine()) +
                                         L"\n  Path: /tmp/x\n\n" + versionText();
    EXPECT_EQ(report.details, expectedDetails);
    EXPECT_EQ(report.fullText, versionText() + L"\n" + error.toString());
    EXPECT_EQ(versionText(), L"2.4.3");
}

TEST(Result, HoldsAValueOrAnError)
{
    // index 0 means a value and 1 an error; a default-constructed Result<> counts as ok.
    Result<int> good(5);
    Result<int> bad(Error(L"no"));
    Result<> done;
    Result<> failed(Error(L"no"));
    EXPECT_EQ(good.index(), 0);
    EXPECT_EQ(good.value(), 5);
    EXPECT_EQ(bad.index(), 1);
    EXPECT_EQ(bad.error().getMessage(), L"no");
    EXPECT_TRUE(done.ok());
    EXPECT_FALSE(failed.ok());
}

TEST(ErrorHandler, AnnouncesReportsWithTheirSeverity)
{
    ErrorHandler handler;
    auto token = makePtr<int>();
    std::vector<std::pair<Severity, std::wstring>> seen;
    // The token keeps this connection alive. The handler runs before reportError returns, so seen
    // can be checked right after each call.
    handler.errorReported().connect(token, [&](Severity s, const Error& e) { seen.emplace_back(s, e.getMessage()); });
    handler.reportError(Severity::Fatal, Error(L"Could not load plugin information."));
    handler.reportError(Severity::Recoverable, Error(L"Task failed."));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(Severity::Fatal, std::wstring(L"Could not load plugin information.")));
    EXPECT_EQ(seen[1].first, Severity::Recoverable);
}

} // namespace
