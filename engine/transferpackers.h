#pragma once

// The packers of a job as the head data layer makes them: one per colour, a CKonicaTransfer for the
// current board generation and a CLumentaTransfer for the older one.

#include "engine/print.h"
#include "headdata/datatransfer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class TransferPackers : public PackerProvider {
public:
    bool CreatePackers(CPrint& engine, PackerKind kind, int count, double arcDistance) override;
    std::int64_t GetRowWidthBits() override;
    void ReleasePackers() override { packers_.clear(); }
    std::optional<std::int32_t> GetFeedPulses(std::int32_t stepLines) override;
    int PackerCount() const override { return static_cast<int>(packers_.size()); }
    CDataTransfer* Packer(int colour) override;
    void SetOutputBufferBytes(std::int64_t bytes) override;
    std::mutex* FeedMutex() override { return &feedMutex_; }

private:
    std::mutex feedMutex_;
    std::vector<std::unique_ptr<CDataTransfer>> packers_;
    PackerKind kind_ = PackerKind::Konica;
};

} // namespace engine
