#include "hosts/dos/dos_host.h"

using phoneidx::dos::HighLow;
using phoneidx::dos::Offset;
using phoneidx::dos::Regs;

// Set by the interrupt handlers in handlers.S, which reach them through CS.
extern "C" {
volatile uint8_t g_break_mark;
volatile uint8_t g_critical_seen;
volatile uint16_t g_critical_code;
void break_handler();
void critical_handler();
}

namespace phoneidx {
namespace {

const uint16_t kFailOnInt24 = 83;  // DOS's answer to a call whose critical error was failed
const char kNullDevice[] = "NUL";

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

dos::Vector Ours(void (*handler)()) {
  dos::Vector v = {Offset(reinterpret_cast<const void*>(handler)), dos::CodeSegment()};
  return v;
}

// A standard handle the parent closed is filled with NUL, so that no file
// opened later gets its number and receives the "Runtime error" line.
void ClaimStandardHandles() {
  for (uint16_t h = 0; h <= 2; ++h) {
    Regs r = DosRegs(0x4400, h);  // device information: fails on a closed handle
    dos::Int21(r);
    if (!r.carry || r.ax != kInvalidHandle) continue;
    r = DosRegs(0x3D02, 0, 0, Offset(kNullDevice));
    dos::Int21(r);
    if (r.carry || r.ax == h) continue;
    const uint16_t null = r.ax;
    r = DosRegs(0x4600, null, h);  // make h a copy of it
    dos::Int21(r);
    r = DosRegs(0x3E00, null);
    dos::Int21(r);
  }
}

// Runs before the members are made, so that no file is opened first.
dos::Vector TakeVector(uint8_t number, void (*handler)()) {
  dos::Vector saved = dos::GetVector(number);
  dos::SetVector(number, Ours(handler));
  return saved;
}

}  // namespace

DosError FailureOf(uint16_t ax) {
  // A critical error answered "fail": 150 plus DOS's device error code.
  if (ax == kFailOnInt24 || g_critical_seen) return static_cast<DosError>(150 + (g_critical_code & 0x1F));
  return static_cast<DosError>(ax);
}

DosError DosCall(Regs& r) {
  g_critical_seen = 0;
  dos::Int21(r);
  return r.carry ? FailureOf(r.ax) : 0;
}

DosHost::DosHost()
    : saved_1b_((ClaimStandardHandles(), TakeVector(0x1B, break_handler))),
      saved_23_(TakeVector(0x23, break_handler)),
      saved_24_(TakeVector(0x24, critical_handler)) {}

DosHost::~DosHost() {
  // Keys typed during the run were the program's; the next program must
  // not take them as its own input.
  console_.DiscardTypeahead();
  dos::SetVector(0x1B, saved_1b_);
  dos::SetVector(0x23, saved_23_);
  dos::SetVector(0x24, saved_24_);
}

size_t DosEnvironment::Variable(const char* name, char* out, size_t capacity) {
  const uint16_t segment = *reinterpret_cast<const volatile uint16_t*>(0x2C);  // in the PSP
  const size_t name_length = Length(name);
  uint16_t at = 0;
  while (dos::PeekByte(segment, at) != 0) {
    // One "NAME=value" string.
    size_t k = 0;
    while (k < name_length && dos::PeekByte(segment, static_cast<uint16_t>(at + k)) == static_cast<uint8_t>(name[k])) ++k;
    bool match = k == name_length && dos::PeekByte(segment, static_cast<uint16_t>(at + k)) == '=';
    uint16_t value = static_cast<uint16_t>(at + k + 1);
    while (dos::PeekByte(segment, at) != 0) ++at;
    ++at;
    if (!match) continue;
    size_t length = 0;
    for (uint16_t p = value; dos::PeekByte(segment, p) != 0; ++p, ++length)
      if (length < capacity) out[length] = static_cast<char>(dos::PeekByte(segment, p));
    return length;
  }
  return 0;
}

size_t DosEnvironment::CommandTail(char* out, size_t capacity) {
  // In the PSP, at offset 80h: the tail's length, then the tail itself.
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(0x80);
  size_t length = tail[0];
  for (size_t k = 0; k < length && k < capacity; ++k) out[k] = static_cast<char>(tail[1 + k]);
  return length;
}

void DosReport::ReportLine(const char* text, size_t length) {
  char line[96];
  size_t n = 0;
  for (; n < length && n < sizeof line - 2; ++n) line[n] = text[n];
  line[n++] = '\r';
  line[n++] = '\n';
  Regs r = DosRegs(0x4000, 1, static_cast<uint16_t>(n), Offset(line));
  DosCall(r);
}

}  // namespace phoneidx
