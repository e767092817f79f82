// A platform on which every operation does nothing: the base of those that watch or count only a few.
#pragma once

#include "core/Platform.h"

// For the tests, the bench and the fuzzer: a platform overrides what it looks at and leaves the
// rest quiet. A file it is asked for does not exist.
class QuietPlatform : public Platform {
public:
    void setVisible(Control, bool) override {}
    void setText(Control, const std::string&) override {}
    void setFocus(Control) override {}
    void setCanvasScale(float, float, float, float) override {}
    void drawRect(float, float, float, float, std::int32_t, RectKind, SecondCorner) override {}
    void pumpEvents() override {}
    void waitForEvents() override {}
    void beep() override {}
    OpenedInput openInput(const std::string& name) override { return {nullptr, "no file " + name + " here"}; }
    void endProgram(int) override {}
    void reportFailure(const std::string&) override {}
};
