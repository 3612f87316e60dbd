/*
 * Sets up a plug-in against a fake graph and tuner, then checks at the end that all references
 * came back. The data files are written before the plug-in is created. The destructor releases the
 * plug-in first, since the counts it then checks include what the plug-in held.
 */
#include "PluginOnTuner.h"

#include <gtest/gtest.h>

#include "DiseqcDecoder.h"

namespace support {

PluginOnTuner::PluginOnTuner(const DataFiles& files, bool withTuner) {
    for (const auto& file : files) data_.Write(file.first, file.second);
    if (withTuner) {
        EXPECT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
    }
    // Taken after AddFilter, so the graph's own hold on the tuner belongs to the baseline.
    tunerRefs_ = tuner_.RefCount();
    plugin_ = CreatePlugin();
    if (plugin_) {
        EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    }
}

PluginOnTuner::~PluginOnTuner() {
    if (plugin_) {
        EXPECT_EQ(plugin_.Detach()->Release(), 0u);
    }
    EXPECT_EQ(graph_.RefCount(), 0);
    EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
    EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    EXPECT_TRUE(host_.Balanced());
}

ULONG PluginOnTuner::ReleasePlugin() { return plugin_ ? plugin_.Detach()->Release() : 0; }

std::vector<std::string> PluginOnTuner::TakeOffered() {
    std::vector<std::string> offered;
    for (const std::vector<BYTE>& bytes : Driver().OfferedBytes()) {
        offered.push_back(sim::DescribeBlockBytes(bytes));
    }
    Driver().ClearCalls();
    return offered;
}

}  // namespace support
