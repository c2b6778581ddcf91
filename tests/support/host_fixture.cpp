/*
 * Brings the simulated host up and down around each test and turns a raised host error into a
 * plain value. The end-of-test checks run while the programmer still exists, because it owns the
 * records they read.
 */
#include "tests/support/host_fixture.h"

#include "LM_Phapi.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/ose/kernel.h"

namespace testsupport {

Raised CatchRaise(const std::function<void()>& fn) {
  Raised r;
  try {
    fn();
  } catch (const HostErrorRaised& e) {
    // Stays false, with the other fields at their defaults, when fn returns normally. Exceptions
    // of other types pass through.
    r.raised = true;
    r.code = e.code;
    r.line = e.line;
    r.file = e.file;
    r.text = e.text;
  }
  return r;
}

void HostFixture::SetUp() {
  ResetModuleAndPlatform();
  programmer_ = std::make_unique<sim::Programmer>();
  LM_Phapi::LMRegisterAPI(&programmer_->Host());
}

void HostFixture::TearDown() {
  sim::ose::Reset();
  if (checkViolations_) {
    for (const std::string& v : host().Violations()) ADD_FAILURE() << "host interface: " << v;
    for (const std::string& f : regs().Faults()) ADD_FAILURE() << "programmer registers: " << f;
  }
  if (checkLeaks_ && host().OutstandingAllocations() != 0) {
    ADD_FAILURE() << host().OutstandingAllocations() << " host memory blocks left allocated ("
                  << host().OutstandingBytes() << " bytes)";
  }
  if (checkBusFaults_) {
    for (const std::string& f : sim::Bus::Instance().Faults()) ADD_FAILURE() << "bus: " << f;
  }
  // The module was given a pointer to this host, so its statics are reset before the host is
  // destroyed.
  LM_Phapi::ModuleReset();
  programmer_.reset();
  sim::Bus::Instance().Clear();
}

bool HostFixture::DebugContains(const std::string& text) {
  return sim::ose::DebugOutput().find(text) != std::string::npos;
}

}  // namespace testsupport
