// Anything a handler of the window throws is reported and ends the program with status 1, never in Qt's frames.
#include "WindowSession.h"

#include <new>
#include <stdexcept>

namespace {

using ExceptionBoundary = QtTest;

// The function pointer raises the exception from inside the handler, and message is the text
// expected both on stderr and in the message box.
struct ThrowCase {
    const char* name;
    void (*raise)();
    const char* message;
};

// std::bad_alloc is itself a std::exception, so its own text shows that it is told apart from the
// general case. The int carries no text, so nothing follows the sentence.
const ThrowCase kCases[] = {
    {"out of memory", [] { throw std::bad_alloc(); }, "メモリが足りません"},
    {"a standard exception", [] { throw std::runtime_error("disk on fire"); },
     "予期しない例外が発生しました: disk on fire"},
    {"something else", [] { throw 7; }, "予期しない例外が発生しました"},
};

TEST_F(ExceptionBoundary, ThrownInTheSearchThatRunsInsideTheRunButtonsClick)
{
    allowQtWarning(kOffscreenSizeHintWarning);
    for (const ThrowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MessageBoxCloser closer;
        WindowSession session;
        session.qt.setFailureBoxOnAnyPlatform(true);
        // The throw comes at pump 500, so a count that is still 500 at the end shows that no pump
        // followed it.
        session.platform.atPump(500, c.raise);
        testing::internal::CaptureStderr();
        const int status = session.runAndPressRun();
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 1);
        EXPECT_TRUE(session.program.ended());
        EXPECT_FALSE(session.form.isVisible());
        EXPECT_EQ(session.platform.pumps(), 500) << "the search went on";
        // Found anywhere in stderr, while the box must hold exactly this text.
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        ASSERT_EQ(closer.texts.size(), 1u);
        EXPECT_EQ(closer.texts[0], c.message);
    }
}

} // namespace
