// A bag file of about 20 MiB (a root with many child bags, each with a few
// attributes, some text and a grandchild) is written once with
// WriteBagToFileInXML, then read with LoadBagFromXML and, in the same run,
// parsed by xerces-c's SAX2 reader with handlers that do nothing. The
// program prints the ratio of the read to the bare parse (goal: within
// 1.3x) and the time of the write.
//   build/release/bench/xml/bench_xml --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/PageFaults.h"
#include "bench/support/RunRecorder.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ValueBagXML.h"
#include "toolbox/xml/VNullXMLHandler.h"
#include "toolbox/xml/VXMLParser.h"

namespace {

using namespace vemo;
namespace xc = XERCES_CPP_NAMESPACE;

// About 127 bytes an item: 165,000 items make the 20 MiB file.
constexpr int32 kItems = 165000;

VValueBag* MakeBag()
{
    auto* bag = new VValueBag();
    bag->SetString("name", VString("a bag of some size"));
    bag->SetLong("version", 3);
    for (int32 i = 0; i < kItems; ++i) {
        auto* child = new VValueBag();
        child->SetLong("id", i);
        child->SetString("label", VString("\xC3\xA9l\xC3\xA9ment & co"));
        child->SetReal("ratio", i / 7.0);
        child->SetBool("on", (i & 1) != 0);
        auto* grandchild = new VValueBag();
        grandchild->AppendToCData(VString("some text of the grandchild"));
        child->AddElement("note", grandchild);
        grandchild->Release();
        bag->AddElement("item", child);
        child->Release();
    }
    return bag;
}

// The folder of the run's files, removed at the end of the run.
const std::filesystem::path& RunFolder()
{
    static const test::TempFolder folder;
    return folder.Path();
}

struct BagFile {
    std::string path;
    VFilePath filePath;
    VValueBag* bag = nullptr;
};

BagFile& File()
{
    static BagFile file = [] {
        BagFile f;
        f.path = (RunFolder() / "bag.xml").string();
        f.filePath = VFilePath(VString(f.path.c_str()), FPS_POSIX);
        f.bag = MakeBag();
        if (WriteBagToFileInXML(*f.bag, VString("root"), f.filePath, false) != VE_OK)
            std::abort();
        return f;
    }();
    return file;
}

void BM_WriteBagToFileInXML(benchmark::State& state)
{
    BagFile& file = File();
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        if (WriteBagToFileInXML(*file.bag, VString("root"), file.filePath, false) != VE_OK)
            state.SkipWithError("write failed");
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file.path)));
}

void BM_LoadBagFromXML(benchmark::State& state)
{
    BagFile& file = File();
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        auto* bag = new VValueBag();
        faults.Start();
        if (LoadBagFromXML(file.filePath, VString("root"), *bag, 0) != VE_OK)
            state.SkipWithError("read failed");
        faults.Stop();
        // The bag outlives a read: freeing it is the caller's time.
        state.PauseTiming();
        bag->Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file.path)));
}

// The same parse through the toolbox's handler layer with a handler that
// takes every element and keeps nothing: what the layer itself costs,
// without building the bags.
void BM_ParseWithNullHandler(benchmark::State& state)
{
    BagFile& file = File();
    class Root : public VObject, public IXMLHandler {
    public:
        IXMLHandler* StartElement(const VString&) override { return new VNullXMLHandler(); }
    };
    for (auto _ : state) {
        auto* root = new Root();
        VXMLParser parser;
        if (!parser.Parse(file.filePath, root, 0))
            state.SkipWithError("parse failed");
        root->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file.path)));
}

// xerces-c's own SAX2 parse of the file with handlers that do nothing.
void BareParse(benchmark::State& state, const VString& path)
{
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    xc::DefaultHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->parse(xc::LocalFileInputSource(path.GetCPointer()));
    if (reader->getErrorCount() != 0)
        state.SkipWithError("parse failed");
}

void BM_XercesSAX2(benchmark::State& state)
{
    BagFile& file = File();
    const VString path(file.path.c_str());
    bench::FaultCounter faults(state);
    for (auto _ : state) {
        faults.Start();
        BareParse(state, path);
        faults.Stop();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file.path)));
}

// One element with 80,000 attributes: the bag's keys must not make the read
// quadratic in their number.
struct AttributesFile {
    std::string path;
    VFilePath filePath;
};

AttributesFile& ManyAttributes()
{
    static AttributesFile file = [] {
        AttributesFile f;
        f.path = (RunFolder() / "attributes.xml").string();
        f.filePath = VFilePath(VString(f.path.c_str()), FPS_POSIX);
        std::string xml = "<root";
        for (int32 i = 0; i < 80000; ++i)
            xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        xml += "/>";
        std::FILE* out = std::fopen(f.path.c_str(), "wb");
        if (out == nullptr || std::fwrite(xml.data(), 1, xml.size(), out) != xml.size())
            std::abort();
        std::fclose(out);
        return f;
    }();
    return file;
}

void BM_LoadBagFromXML_80000Attributes(benchmark::State& state)
{
    AttributesFile& file = ManyAttributes();
    for (auto _ : state) {
        auto* bag = new VValueBag();
        if (LoadBagFromXML(file.filePath, VString("root"), *bag, 0) != VE_OK || bag->GetAttributesCount() != 80000)
            state.SkipWithError("read failed");
        bag->Release();
    }
}

void BM_XercesSAX2_80000Attributes(benchmark::State& state)
{
    const VString path(ManyAttributes().path.c_str());
    for (auto _ : state)
        BareParse(state, path);
}

BENCHMARK(BM_WriteBagToFileInXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBagFromXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithNullHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XercesSAX2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBagFromXML_80000Attributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XercesSAX2_80000Attributes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    VXMLParser::Init();
    benchmark::Initialize(&argc, argv);
    std::printf("bag file: %.1f MiB\n", static_cast<double>(std::filesystem::file_size(File().path)) / (1 << 20));
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.MeanTime("BM_XercesSAX2");
    if (const double ratio = reporter.Ratio(reporter.MeanTime("BM_LoadBagFromXML"), bare); ratio > 0)
        std::printf("LoadBagFromXML / bare SAX2 parse: %.2fx (goal: within 1.3x)\n", ratio);
    if (const double ratio = reporter.Ratio(reporter.MeanTime("BM_ParseWithNullHandler"), bare); ratio > 0)
        std::printf("handler layer alone / bare SAX2 parse: %.2fx\n", ratio);
    if (const double ratio = reporter.Ratio(reporter.MeanTime("BM_LoadBagFromXML_80000Attributes"),
                                            reporter.MeanTime("BM_XercesSAX2_80000Attributes"));
        ratio > 0)
        std::printf("LoadBagFromXML / bare SAX2 parse, 80,000 attributes: %.2fx (goal: within 3x)\n", ratio);
    if (const double write = reporter.MeanTime("BM_WriteBagToFileInXML"); write > 0)
        std::printf("WriteBagToFileInXML: %.1f ms\n", write);
    File().bag->Release();
    benchmark::Shutdown();
    VXMLParser::DeInit();
    return 0;
}
