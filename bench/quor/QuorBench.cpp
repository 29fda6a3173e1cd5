// The largest program frame a client sends or receives: 245 data bytes, 292
// bytes on the wire. Goal: under 2 microseconds to build one, and to parse
// and dispatch one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quor/BitStream.h"
#include "quor/CRC.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/Header.h"
#include "support/quor/RecordingProgDump.h"
#include "support/quor/TestPort.h"

namespace {

using Quor::Protocol::ProgDump::CDtaPerf_File;
using Quor::Protocol::ProgDump::kHeaderFlags_Default;

constexpr uint32_t kDataLength = 245;
constexpr uint32_t kFrameSize = 292;

// The seed is fixed, so each call gives the same 245 bytes and both program benchmarks work on
// equal data. The multiplication wraps modulo 2^32. The top byte is taken because the low bits of
// such a generator repeat after short periods; the first step gives x = 1967335287, hence byte
// 117.
std::vector<unsigned char> ProgramData() {
  std::vector<unsigned char> data(kDataLength);
  uint32_t x = 0x12345678;
  for (auto& b : data) {
    x = x * 1664525 + 1013904223;
    b = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

// The buffer must hold kFrameSize bytes: the stream takes its capacity in bits, here 292 * 8 =
// 2336.
uint32_t WriteProgram(CDtaPerf_File& message, unsigned char* buffer) {
  Quor::CBitStreamO stream(buffer, kFrameSize * 8);
  return message.Write(&stream);
}

CDtaPerf_File Program(TamvexTest::CRecordingProgDump& protocol,
                      const std::vector<unsigned char>& data) {
  CDtaPerf_File message(protocol, kHeaderFlags_Default);
  message.SetHeader1(0x40);
  message.SetHeader2(5);
  message.SetHeader4(2);
  message.SetData(data.data(), static_cast<uint32_t>(data.size()));
  return message;
}

void BM_BuildProgramFrame(benchmark::State& state) {
  TamvexTest::CTestPortMIDI port;
  TamvexTest::CRecordingProgDump protocol(port);
  const std::vector<unsigned char> data = ProgramData();
  unsigned char buffer[kFrameSize];
  for (auto _ : state) {
    // Made afresh in each pass, so the time covers the constructor and setters as well as the
    // encoding.
    CDtaPerf_File message = Program(protocol, data);
    benchmark::DoNotOptimize(WriteProgram(message, buffer));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataLength);
}
BENCHMARK(BM_BuildProgramFrame);

// The handler copies the whole block out of the shared receive buffer, as a
// client must.
void BM_ParseAndDispatchProgramFrame(benchmark::State& state) {
  TamvexTest::CTestPortMIDI port;
  TamvexTest::CRecordingProgDump protocol(port);
  protocol.m_rewrite = false;
  const std::vector<unsigned char> data = ProgramData();
  std::vector<unsigned char> frame(kFrameSize);
  CDtaPerf_File message = Program(protocol, data);
  // Built once, outside the timed loop. Any length but 292 ends the benchmark here, before a wrong
  // frame can be timed.
  if (WriteProgram(message, frame.data()) != kFrameSize) {
    state.SkipWithError("program frame not built");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(port.Receive(frame));
    benchmark::ClobberMemory();
  }
  // A frame dropped on the way would look fast, so the last recorded message must hold 245 bytes.
  // This checks the size, not the content.
  if (protocol.m_last.m_data.size() != kDataLength) {
    state.SkipWithError("program frame not dispatched");
  }
  // Counts program data, not the 292 wire bytes, so the rate compares directly with the build
  // benchmark.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataLength);
}
BENCHMARK(BM_ParseAndDispatchProgramFrame);

void BM_CRC16_1KiB(benchmark::State& state) {
  std::vector<unsigned char> bytes(1024);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats; i = 37 gives
    // 259, stored as 3.
    bytes[i] = static_cast<unsigned char>(i * 7);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quor::CRC::Get16(bytes.data(), bytes.size(), 0xFFFF));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_CRC16_1KiB);

}  // namespace

BENCHMARK_MAIN();
