#include "command/strings.h"
#include "engine_fixture.h"

using namespace zuro;

class StringsTest : public EngineTest {};

TEST_F(StringsTest, TokenRule) {
    std::string token;
    int cursor = 4;
    EXPECT_EQ(GET_TOKEN("run   100", token, cursor), 3);
    EXPECT_EQ(token, "100");
    EXPECT_EQ(cursor, 10);
    EXPECT_EQ(GET_TOKEN("run   100", token, cursor), 0);

    cursor = 1;
    EXPECT_EQ(GET_TOKEN("x!y", token, cursor), 1);
    EXPECT_EQ(token, "x");
    EXPECT_EQ(GET_TOKEN("x!y", token, cursor), 0);
    EXPECT_EQ(token, "x");  // unchanged when the cursor stands on "!"

    cursor = 4;
    EXPECT_EQ(GET_TOKEN("end   ! note", token, cursor), 0);
    EXPECT_EQ(token, "");  // blanks then a comment: the empty string

    cursor = 1;
    EXPECT_EQ(GET_TOKEN("a,b\tc d", token, cursor), 5);
    EXPECT_EQ(token, "a,b\tc");
}

TEST_F(StringsTest, Helpers) {
    std::string s(80, 'x');
    EXPECT_EQ(TRIM_TO_C(s), 80);
    std::string blanks = "     ";
    EXPECT_EQ(TRIM_TO_C(blanks), 0);
    std::string lead = "  ab  ";
    EXPECT_EQ(TRIM_TO_C(lead), 4);
    EXPECT_EQ(lead, "  ab");

    EXPECT_FALSE(CMP_STR("cycle", "cycles"));
    EXPECT_FALSE(CMP_STR("Cycle", "cycle"));
    EXPECT_TRUE(CMP_STR("", ""));

    std::string name = "abc.res";
    EXPECT_EQ(INSERT_CHAR_POS(name, '1', 4), 8);
    EXPECT_EQ(name, "abc1.res");
    EXPECT_EQ(GET_CHAR_POS("abc", '.', 30), -4);
    EXPECT_EQ(GET_CHAR_POS("abc.d", '.', 30), 4);
    EXPECT_EQ(GET_CHAR_POS("abcdef", '.', 3), 0);

    std::string mixed = "Coord.LAT";
    TO_LOWER_CASE(mixed);
    EXPECT_EQ(mixed, "coord.lat");
    EXPECT_EQ(GET_INT2("-12", 3), -12);
    EXPECT_EQ(fatalMessage([] { GET_INT2("1x", 2); }), " Can't convert to int");
}
