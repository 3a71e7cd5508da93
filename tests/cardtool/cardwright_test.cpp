// The register tool's rules without its window.

#include "cardtool/cardwright.h"

#include "platform/cardregisters.h"
#include "tests/cardtool/cardtool_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace cardtool;
using namespace platform::cardreg;
using cardtooltest::Counting;
using cardtooltest::Words;

std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    // Goes on behind each match, so overlapping matches count once; an empty `what` would never
    // advance.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(DumpHex, EveryLineHoldsSixteenBytesInTheChosenWidth) {
    // 2048 bytes make 128 rows of 16. The bytes wrap at 256, so row 0010 starts with 10 11, shown
    // as 1110.
    std::vector<std::uint8_t> data(2048);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    auto words = DumpHex(data, 1);
    EXPECT_EQ(Count(words, "\r\n"), 128u);
    // Each of the eight words in a row is followed by a space, the last one too; the tab after the
    // offset does not count.
    EXPECT_EQ(Count(words, " "), 128u * 8);
    EXPECT_TRUE(words.starts_with("\r\n0000\t0100 0302 0504 0706 0908 0b0a 0d0c 0f0e \r\n0010\t1110 "));
    EXPECT_NE(words.find("\r\n07F0\t"), std::string::npos);

    const std::vector<std::uint8_t> row{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF};
    // The second argument picks groups of 1, 2, 4 or 8 bytes for 0 to 3. Groups are read
    // little-endian, so the final 0xFF of the row moves to the front of its group, as in ff0e0d0c.
    EXPECT_EQ(DumpHex(row, 0), "\r\n0000\t00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e ff ");
    EXPECT_EQ(DumpHex(row, 2), "\r\n0000\t03020100 07060504 0b0a0908 ff0e0d0c ");
    EXPECT_EQ(DumpHex(row, 3), "\r\n0000\t0706050403020100 ff0e0d0c0b0a0908 ");
}

TEST(WriteButtons, WriteTheirRowsRegisterWithTheTypedHexadecimalValue) {
    // Offset 0 is a real register, so "no action" has to be an empty optional, which is what
    // EXPECT_FALSE checks below. 1912 lies eleven ids further on, and 11 * 4 = 0x2C.
    EXPECT_EQ(WriteButtonOffset(1901), 0x00u);
    EXPECT_EQ(WriteButtonOffset(1912), 0x2Cu) << "CMD_DEPTH";
    EXPECT_FALSE(WriteButtonOffset(1913)) << "MSG_DEPTH carries no action";
    EXPECT_FALSE(WriteButtonOffset(1914));
    EXPECT_FALSE(WriteButtonOffset(1900));

    // Empty text counts as 0, but a bare "0x" is refused. The value sets the limit, not the number
    // of digits: 00000000FF has ten digits and passes, while 123456789 has nine and needs more
    // than 32 bits.
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"FFFFFFFF", 0xFFFFFFFF},
        {"", 0},
        {"0x1f", 0x1F},
        {" 12 ", 0x12},
        {"00000000FF", 0xFF},
        {"xyz", {}},
        {"12 34", {}},
        {"123456789", {}},
        {"-1", {}},
        {"0x", {}},
        {"1F\xE4\xB8\xAD", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteButtonValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(PioWriteBlock, SendsTheTextsLowBytesOrTheCountingPattern) {
    std::uint32_t counter = 1;
    // Each UTF-16 unit gives only its low byte, so U+4E2D becomes 0x2D, and the rest of the block
    // is filled with zeros.
    auto block = PioWriteBlock(false, u"a\u00e9\u4e2d", counter);
    EXPECT_EQ(block[0], 'a');
    EXPECT_EQ(block[1], 0xE9);
    EXPECT_EQ(block[2], 0x2D);
    EXPECT_TRUE(std::all_of(block.begin() + 3, block.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(counter, 1u) << "text leaves the counter alone";

    // Longer than the block of 2048 bytes, so the text is cut and no zeros follow.
    std::u16string longText(3000, u'x');
    block = PioWriteBlock(false, longText, counter);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](auto b) { return b == 'x'; }));

    // The counter runs on between calls: 512 words take 1 to 512, the next block 513 to 1024,
    // which leaves 1025.
    auto first = PioWriteBlock(true, {}, counter);
    auto second = PioWriteBlock(true, {}, counter);
    EXPECT_EQ(Words({first.begin(), first.end()}), Counting(1, 512));
    EXPECT_EQ(Words({second.begin(), second.end()}), Counting(513, 512));
    EXPECT_EQ(counter, 1025u);
}

TEST(TransferSizes, ReadSizeWhenTheCardAllowsItAndWriteSizeCutTo128) {
    using platform::TlpSizeWord;
    // These two differ only in the last field: 128 is just enough for a read size of 128, while
    // 127 gives no value to set.
    EXPECT_EQ(ReadTlpSizeToSet({256, 256, 64, 128}), 128);
    EXPECT_FALSE(ReadTlpSizeToSet({256, 256, 64, 127}));
    // Sizes of 128 and above give 128; 64 gives nothing, so a small write size is never raised.
    EXPECT_EQ(WriteTlpSizeToSet({256, 256, 0, 0}), 128);
    EXPECT_EQ(WriteTlpSizeToSet({128, 256, 0, 0}), 128);
    EXPECT_FALSE(WriteTlpSizeToSet({64, 256, 0, 0})) << "a smaller write size stays";
}

TEST(BarEntries, ShowTheLowHalvesOfBaseAndLength) {
    // The first base needs 33 bits, and the leading 1 is lost in the text. The third bar has
    // neither base nor length and is still listed.
    platform::BarRecord bars{{0x1F7C00000, 0xF7800000, 0}, {0x1000, 0x400000, 0}};
    EXPECT_EQ(BarEntries(bars), (std::vector<std::string>{"Bars 0: f7c00000(1000)",
                                                          "Bars 1: f7800000(400000)", "Bars 2: 0(0)"}));
}

// Calls the interrupt handler directly with chosen enable, pending and depth values. The state
// lives for the whole test, so flags set by one Handle() call are still there for the next.
class NotifyTest : public cardtooltest::CardToolTest {
protected:
    void SetUp() override { card = Cards().GetDevice(0); }

    std::vector<std::string> Handle(std::uint32_t enable, std::uint32_t pending, std::uint32_t depth) {
        std::vector<std::string> logged;
        HandleInterruptNotify(state, card, enable, pending, depth,
                              [&](std::string text) { logged.push_back(std::move(text)); });
        return logged;
    }
    void PushMessages(std::uint32_t n) {
        // The numbering starts anew with each call, so only a single push gives every word its own
        // value.
        auto words = Counting(0xA0000001, n);
        Sim().PushMessageWords(0, words);
    }

    CardwrightState state;
    device::CPcieCard* card = nullptr;
};

TEST_F(NotifyTest, TheEnableBitDecidesWhetherTheWaterFlagsFollow) {
    state.LowWaterFlag = true;
    // Pending 6 holds both water bits, but with enable bit 0 clear the handler logs its heading
    // and leaves the flags as they were.
    EXPECT_EQ(Handle(0, 6, 0), (std::vector<std::string>{
                                   "\nReceive interrupt notification: \n\t0(Enable)-6(Pending)-0(Depth)\n"}));
    EXPECT_TRUE(state.LowWaterFlag) << "untouched";
    EXPECT_FALSE(state.HighWaterFlag);

    auto logged = Handle(1, 6, 0);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "\nReceive interrupt notification: \n\t1(Enable)-6(Pending)-0(Depth)\n",
                          "LowWater\r\n", "HighWater\r\n"}));
    EXPECT_TRUE(state.LowWaterFlag);
    EXPECT_TRUE(state.HighWaterFlag);
    // Pending 4 keeps bit 2, high water, and lacks bit 1, low water. A flag is therefore cleared
    // when its bit is missing, not just set when it is there.
    Handle(0x1F, 4, 0);
    EXPECT_FALSE(state.LowWaterFlag);
    EXPECT_TRUE(state.HighWaterFlag);
}

TEST_F(NotifyTest, MessagesAreReadOneByOneUpToADepthOf64) {
    PushMessages(70);
    // Too great a depth skips the reading altogether instead of reading the first 64, so all 70
    // words are still queued for the next step.
    auto none = Handle(1, 1, 65);
    EXPECT_EQ(none.size(), 1u) << "a depth of 65 reads nothing";

    auto logged = Handle(1, 1, 3);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "Rec msg: A0000001 A0000002 A0000003 \r\n");

    logged = Handle(1, 1, 64);
    ASSERT_EQ(logged.size(), 2u);
    // "Rec msg: " brings two spaces of its own, and each word is followed by one.
    EXPECT_EQ(Count(logged[1], " "), 64u + 2) << "64 messages";
    std::uint32_t left = 0;
    card->ReadRegister(VIRTEX5_MSG_FIFO_DEPTH, left);
    // 70 words less the 3 and the 64 read above.
    EXPECT_EQ(left, 3u);

    // Lets one read through and fails the next. 67 words are gone by now, so the one that arrives
    // is 0xA0000001 + 67 = 0xA0000044.
    Sim().InjectFault(0, {sim::FaultKind::PioRead, 1, 1});
    logged = Handle(1, 1, 3);
    EXPECT_EQ(logged[1], "Rec msg: A0000044 \r\n") << "the first failed read ends the reading";
}

} // namespace
