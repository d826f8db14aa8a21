#pragma once
// Synthetic pointer and keyboard input through the X server's test
// extension, on a connection of the test's own: the window under test
// receives it as it would receive a user's. Key symbols are X key symbols
// (GDK_KEY_* has the same values).

typedef struct _XDisplay Display;

namespace vld::test {

class XTestInput {
public:
    XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;
    ~XTestInput();

    bool isOpen() const { return display != nullptr; }

    // Screen coordinates.
    void moveTo(int x, int y);
    void button(unsigned number, bool press);
    void click(unsigned number);
    void key(unsigned long symbol, bool press);
    void tap(unsigned long symbol);

private:
    // The key that gives the symbol, and whether it takes Shift to give it; a
    // symbol that no key gives is mapped on a spare key code.
    struct Stroke {
        unsigned char code;
        bool shifted;
    };
    Stroke strokeFor(unsigned long symbol);

    Display* display;
};

} // namespace vld::test
