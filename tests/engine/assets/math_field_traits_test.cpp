/*
 * Checks how vectors, rectangles, rotations and colours are read from JSON and written back. Two
 * helpers turn a case into a plain string comparison: reading gives the first error line, or an
 * empty string on success, and writing gives compact JSON. The tests cover the accepted forms, the
 * wording of errors together with the untouched target, and values that survive being written and
 * read again.
 */
#include "engine/reflect/math_field_traits.h"

#include <gtest/gtest.h>

#include <string>

namespace arena {
namespace {

// Reads `text` as a T in a context whose path is "v"; returns the error line or "".
template <typename T>
std::string Read(const char* text, T& out) {
    ReadContext ctx;
    // The scope puts "v" on the path while it lives, so it must still exist during the read; an
    // error in the second element then starts with "v[1]: ".
    ReadContext::Scope s(ctx, "v");
    FieldTraits<T>::Read(out, Json::parse(text), ctx);
    // Later errors are dropped, so a case can only check the first one.
    return ctx.errors.empty() ? "" : ctx.errors.front();
}

template <typename T>
std::string Written(const T& value) {
    Json j;
    FieldTraits<T>::Write(value, j);
    return j.dump();
}

TEST(MathFieldTraitsTest, ReadsAuthoredForms) {
    Vector2 v2;
    EXPECT_EQ(Read("[1, -2.5]", v2), "");
    EXPECT_EQ(v2, (Vector2{1, -2.5f}));
    Vector3 v3;
    EXPECT_EQ(Read("[1, 2, 3]", v3), "");
    EXPECT_EQ(v3, (Vector3{1, 2, 3}));
    Rect r;
    EXPECT_EQ(Read("[1, 2, 30, 40]", r), "");
    EXPECT_EQ(r, (Rect{1, 2, 30, 40}));

    Quaternion q;
    // Three numbers are taken as Euler angles, four as the x, y, z, w of a quaternion.
    EXPECT_EQ(Read("[0, 90, 0]", q), "");
    EXPECT_TRUE(Quaternion::ApproxEqual(q, Quaternion::Euler(0, 90, 0)));
    // This quaternion has length 2; dividing by it gives 0, 0, 0, 1, the identity.
    EXPECT_EQ(Read("[0, 0, 0, 2]", q), "");
    EXPECT_TRUE(Quaternion::ApproxEqual(q, Quaternion::Identity())) << "normalised";

    Color c;
    // Each pair of hex digits is one channel, so the last pair, 80, is an alpha of 128.
    EXPECT_EQ(Read("\"#FF000080\"", c), "");
    EXPECT_EQ(c, Color::FromBytes(255, 0, 0, 128));
    EXPECT_EQ(Read("\"#00ff00\"", c), "");
    EXPECT_EQ(c, Color::Green());
    EXPECT_EQ(Read("[0.5, 0.25, 1]", c), "");
    EXPECT_EQ(c, (Color{0.5f, 0.25f, 1, 1})) << "alpha defaults to opaque";
    EXPECT_EQ(Read("[0.5, 0.25, 1, 0]", c), "");
    EXPECT_EQ(c.a, 0);
}

TEST(MathFieldTraitsTest, ReportsBadValuesAndKeepsTheOldOne) {
    struct Case {
        const char* text;
        std::string error;
    };
    const Case vectorCases[] = {
        {"[1, 2]", "v: expected an array of 3 numbers, got an array of 2"},
        {"[1, 2, 3, 4]", "v: expected an array of 3 numbers, got an array of 4"},
        {"\"up\"", "v: expected an array of 3 numbers, got a string"},
        {"[1, \"y\", 3]", "v[1]: expected a number, got a string"},
    };
    for (const Case& c : vectorCases) {
        // The odd starting value shows a partial write: in the last case the 1 is valid, yet x
        // must still be 7 after "y" is refused.
        Vector3 v{7, 7, 7};
        EXPECT_EQ(Read(c.text, v), c.error) << c.text;
        EXPECT_EQ(v, (Vector3{7, 7, 7})) << c.text;
    }
    // Four zeros have no length to normalise by, so they cannot stand for a rotation.
    const Case rotationCases[] = {
        {"[0, 0, 0, 0]", "v: a rotation [x, y, z, w] must not be all zeros"},
        {"[90]", "v: expected an array of 3 or 4 numbers, got an array of 1"},
    };
    for (const Case& c : rotationCases) {
        Quaternion q = Quaternion::Euler(0, 45, 0);
        EXPECT_EQ(Read(c.text, q), c.error) << c.text;
        EXPECT_TRUE(Quaternion::ApproxEqual(q, Quaternion::Euler(0, 45, 0))) << c.text;
    }
    const Case colorCases[] = {
        {"\"red\"", "v: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got 'red'"},
        {"\"#GG0000\"", "v: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got '#GG0000'"},
        {"[1, 0]", "v: expected an array of 3 or 4 numbers, got an array of 2"},
    };
    for (const Case& c : colorCases) {
        // Starts from a colour that no case names, so a value slipping through would be noticed.
        Color col = Color::Blue();
        EXPECT_EQ(Read(c.text, col), c.error) << c.text;
        EXPECT_EQ(col, Color::Blue()) << c.text;
    }
    Vector2 v2{5, 5};
    EXPECT_EQ(Read("[1, 2, 3]", v2), "v: expected an array of 2 numbers, got an array of 3");
    Rect r{1, 1, 1, 1};
    EXPECT_EQ(Read("{}", r), "v: expected an array of 4 numbers, got an object");
}

TEST(MathFieldTraitsTest, WritesArraysThatReadBack) {
    EXPECT_EQ(Written(Vector3{1, 2.5f, -3}), "[1,2.5,-3]");
    EXPECT_EQ(Written(Vector2{0, 4}), "[0,4]");
    EXPECT_EQ(Written(Rect{1, 2, 3, 4}), "[1,2,3,4]");
    EXPECT_EQ(Written(Color::Red()), "[1,0,0,1]");

    const Quaternion q = Quaternion::Euler(10, 20, 30);
    Quaternion back;
    EXPECT_EQ(Read(Written(q).c_str(), back), "");
    // The comparison is exact, so the text must carry enough digits to restore the same float, and
    // normalising on read must not shift it.
    EXPECT_EQ(back.x, q.x);
    EXPECT_EQ(back.w, q.w);
    // Channels such as 1/255 have no short decimal form, which makes them a good test of the
    // written precision.
    const Color c = Color::FromBytes(1, 2, 3, 4);
    Color cBack;
    EXPECT_EQ(Read(Written(c).c_str(), cBack), "");
    EXPECT_EQ(cBack, c);
}

}  // namespace
}  // namespace arena
