/*
 * Wraps the card driver in two layers: a card object that opens two handles and passes register,
 * DMA and programmed I/O requests to the driver, and a list that probes numbered device names and
 * opens cards on request. Requests take the handle into a local first, so a closed card fails them
 * without reaching the driver. The transfer sizes read when the card opens are cached under their
 * own mutex and decide which DMA lengths are accepted. The list guards names and cards with one
 * mutex and shares ownership of each card with its users.
 */
#include "device/pciecard.h"

#include "device/pcienotify.h"
#include "platform/cardregisters.h"

#include <algorithm>
#include <cstdio>

namespace device {

using platform::CardHandle;
using platform::kInvalidCardHandle;

// Without a driver both handles keep their invalid value. The handle checks in the other methods
// therefore also keep them from using a null driver.
CPcieCard::CPcieCard(std::string deviceName)
    : name_(std::move(deviceName)), driver_(platform::GetCardDriver()) {
    if (!driver_)
        return;
    handle_ = driver_->Open(name_, platform::CardAccess::ReadWrite, false);
    overlappedHandle_ = driver_->Open(name_, platform::CardAccess::ReadWrite, true);
    // If the sizes cannot be read, the cached word keeps its initial value; DMA is refused as long
    // as the size for its direction is 0.
    if (handle_ != kInvalidCardHandle && overlappedHandle_ != kInvalidCardHandle) {
        platform::TlpSizeWord word;
        if (ReadTlpWord(word)) {
            std::lock_guard lock(tlpMutex_);
            tlp_ = word;
        }
    }
}

// The notification thread is dealt with first, because it works on this card and the handles are
// about to close.
CPcieCard::~CPcieCard() {
    StopNotifyThread(*this);
    CloseCard();
}

// The exchange hands each handle to one caller only, so calling this twice, or from two threads,
// closes nothing a second time.
void CPcieCard::CloseCard() {
    for (auto* h : {&handle_, &overlappedHandle_}) {
        CardHandle old = h->exchange(kInvalidCardHandle);
        if (old != kInvalidCardHandle && driver_)
            driver_->Close(old);
    }
}

bool CPcieCard::ReadRegister(std::uint32_t offset, std::uint32_t& value, std::uint32_t space) {
    // the driver takes space and offset from the output block and fills in the value
    auto block = platform::RegisterBlock{space, offset, 0}.Encode();
    if (!ReadControl(platform::kIoctlReadRegister, block))
        return false;
    value = platform::RegisterBlock::Decode(block).value;
    return true;
}

// Space, offset and value travel in the input block and no output is expected, unlike the read,
// which passes everything through the output block.
bool CPcieCard::WriteRegister(std::uint32_t offset, std::uint32_t value, std::uint32_t space) {
    CardHandle h = handle_;
    if (h == kInvalidCardHandle)
        return false;
    auto block = platform::RegisterBlock{space, offset, value}.Encode();
    std::uint32_t returned = 0;
    return driver_->IoControl(h, platform::kIoctlWriteRegister, block, {}, returned);
}

// The handle is loaded once, so the value that was checked is the value that is used even if the
// card is closed in between.
template <std::size_t N> bool CPcieCard::ReadControl(std::uint32_t code, std::array<std::uint8_t, N>& out) {
    CardHandle h = handle_;
    std::uint32_t returned = 0;
    return h != kInvalidCardHandle && driver_->IoControl(h, code, {}, out, returned);
}

bool CPcieCard::GetBarInfo(platform::BarRecord& bars) {
    std::array<std::uint8_t, platform::BarRecord::kSize> record{};
    if (!ReadControl(platform::kIoctlGetBarInfo, record))
        return false;
    bars = platform::BarRecord::Decode(record);
    return true;
}

bool CPcieCard::ReadTlpWord(platform::TlpSizeWord& word) {
    std::array<std::uint8_t, platform::TlpSizeWord::kSize> bytes{};
    if (!ReadControl(platform::kIoctlReadTlpSizes, bytes))
        return false;
    word = platform::TlpSizeWord::Decode(bytes);
    return true;
}

// The driver takes read and write size together in one word, so the current word is read first and
// only one half is changed. With a maximum read size of 512, a request for 1024 is refused and 512
// is accepted.
bool CPcieCard::SetDmaTlpSize(std::uint16_t size, bool read) {
    platform::TlpSizeWord word;
    if (!ReadTlpWord(word))
        return false;
    if (read) {
        if (size > word.maxReadSize)
            return false;
        word.readSize = size;
    } else {
        if (size > word.maxWriteSize)
            return false;
        word.writeSize = size;
    }
    auto bytes = word.Encode();
    std::uint32_t returned = 0;
    if (!driver_->IoControl(handle_, platform::kIoctlSetTlpSizes, bytes, {}, returned))
        return false;
    // The cached copy changes only after the driver has accepted the word, so LengthFits keeps
    // checking against the sizes in force.
    std::lock_guard lock(tlpMutex_);
    tlp_ = word;
    return true;
}

platform::TlpSizeWord CPcieCard::TlpSizes() const {
    std::lock_guard lock(tlpMutex_);
    return tlp_;
}

// With a transfer size of 128, a length of 512 passes and 200 does not. The upper bound comes from
// the 32-bit byte counts of the DMA calls.
bool CPcieCard::LengthFits(std::size_t length, bool read) const {
    std::uint16_t unit = read ? TlpSizes().readSize : TlpSizes().writeSize;
    return unit != 0 && length % unit == 0 && length <= UINT32_MAX;
}

int CPcieCard::ReadDMA(std::span<std::uint8_t> buffer, std::uint32_t& transferred) {
    transferred = 0;
    if (!LengthFits(buffer.size(), true))
        return -1;
    CardHandle h = handle_;
    return h != kInvalidCardHandle && driver_->Read(h, buffer, transferred) ? 1 : 0;
}

int CPcieCard::WriteDMA(std::span<const std::uint8_t> buffer, std::uint32_t& transferred) {
    transferred = 0;
    if (!LengthFits(buffer.size(), false))
        return -1;
    CardHandle h = handle_;
    return h != kInvalidCardHandle && driver_->Write(h, buffer, transferred) ? 1 : 0;
}

CPcieDeviceList::CPcieDeviceList(std::string_view prefix)
    : prefix_(prefix.substr(0, std::min(prefix.size(), kMaxNameLength))) {
    CreateDeviceList();
}

CPcieDeviceList::~CPcieDeviceList() {
    Clear();
}

// Takes no lock itself: CreateDeviceList and CloseAllDevices already hold the mutex, which is not
// recursive.
void CPcieDeviceList::Clear() {
    for (auto& card : cards_)
        card.reset(); // closes the card unless a holder still keeps it
    names_.clear();
}

int CPcieDeviceList::CreateDeviceList() {
    std::lock_guard lock(mutex_);
    Clear();
    auto driver = platform::GetCardDriver();
    if (!driver)
        return 0;
    for (int i = 0; i < static_cast<int>(kMaxDevices); ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02d", i);
        std::string name = (prefix_ + digits).substr(0, kMaxNameLength);
        // The open only tests whether the name answers, so it asks for read access and is closed
        // at once. The lasting handles are opened in CPcieCard.
        CardHandle h = driver->Open(name, platform::CardAccess::Read, false);
        if (h == kInvalidCardHandle)
            continue;
        driver->Close(h);
        names_.push_back(std::move(name));
    }
    return static_cast<int>(names_.size());
}

int CPcieDeviceList::RebuildDeviceList() {
    return CreateDeviceList();
}

CPcieCard* CPcieDeviceList::GetDevice(std::uint16_t index) {
    // The temporary shared pointer ends here, but the list's own reference keeps the card alive.
    return ShareDevice(index).get();
}

// The index is a position among the names found: if only numbers 00 and 03 answered, index 1 is
// card 03. Creating the card under the lock stops two threads from opening it twice.
std::shared_ptr<CPcieCard> CPcieDeviceList::ShareDevice(std::uint16_t index) {
    std::lock_guard lock(mutex_);
    if (index >= names_.size() || names_[index].empty())
        return nullptr;
    if (!cards_[index])
        cards_[index] = std::make_shared<CPcieCard>(names_[index]);
    return cards_[index];
}

void CPcieDeviceList::CloseAllDevices() {
    std::lock_guard lock(mutex_);
    Clear();
}

int CPcieDeviceList::GetDeviceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(names_.size());
}

std::string CPcieDeviceList::GetDeviceName(std::uint16_t index) const {
    std::lock_guard lock(mutex_);
    return index < names_.size() ? names_[index] : std::string();
}

// The first rule drops the top byte: 0x12000040 becomes 0x40000040. The fibre loop value 0x11E has
// neither bit 6 nor bit 7, so it needs the second rule and becomes 0x4000011E.
std::optional<std::uint32_t> AdjustedDbgCtl(std::uint32_t value) {
    constexpr std::uint32_t kPioSelect = 0x40000000;
    if ((value & 0xC0) != 0)
        return (value & 0xFFFFFF) | kPioSelect;
    if (value == platform::cardreg::kFiberLoopDbgCtl)
        return kPioSelect | platform::cardreg::kFiberLoopDbgCtl;
    return std::nullopt;
}

bool CPcieCard::IoControl(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                          std::uint32_t& returned, bool overlapped) {
    returned = 0;
    CardHandle h = overlapped ? overlappedHandle_.load() : handle_.load();
    return h != kInvalidCardHandle && driver_->IoControl(h, code, in, out, returned);
}

bool CPcieCard::IsOpened() const {
    return handle_ != kInvalidCardHandle && overlappedHandle_ != kInvalidCardHandle;
}

bool CPcieCard::PioRead(const platform::PioRequest& request, std::span<std::uint8_t> answer,
                        std::uint32_t& count) {
    count = 0;
    std::uint32_t control = 0;
    if (ReadRegister(platform::cardreg::DBG_CTL, control))
        if (auto adjusted = AdjustedDbgCtl(control))
            WriteRegister(platform::cardreg::DBG_CTL, *adjusted);
    auto block = request.Encode();
    auto offered = answer.first(std::min<std::size_t>(answer.size(), platform::PioRequest::kMaxCount));
    return IoControl(platform::kIoctlPioRead, block, offered, count);
}

bool CPcieCard::PioWrite(const platform::PioRequest& request, std::span<const std::uint8_t> data) {
    // The block always goes out at full size: shorter data is followed by zeros, longer data is
    // cut at the limit.
    std::array<std::uint8_t, platform::PioRequest::kMaxCount> out{};
    auto n = std::min(data.size(), out.size());
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
    auto block = request.Encode();
    std::uint32_t returned = 0;
    return IoControl(platform::kIoctlPioWrite, block, out, returned);
}

CPcieDeviceList& PcieDeviceList() {
    // Built on the first call; C++ makes this initialisation happen once even when several threads
    // arrive together.
    static CPcieDeviceList list(platform::kCardDeviceNamePrefix);
    return list;
}

} // namespace device
