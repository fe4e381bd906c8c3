/*
 * Keeps one fault settings object and one log of CreateDevice calls, both built on first use as
 * function-local statics, and ClearFaults resets both. The device helpers ignore null and
 * static_cast the interface to d3d9::Device, so they expect a device created by this library.
 */
#include "d3d9/FaultInjection.h"

#include "d3d9/Device.h"

namespace d3d9test {

Faults& CurrentFaults() {
    static Faults faults;
    return faults;
}

namespace {
std::vector<CreateDeviceCall>& Log() {
    static std::vector<CreateDeviceCall> log;
    return log;
}
} // namespace

void ClearFaults() {
    CurrentFaults() = Faults{};
    Log().clear();
}

void LoseDevice(IDirect3DDevice9* device) {
    if (device) static_cast<d3d9::Device*>(device)->ScheduleLoss();
}

void LoseContext(IDirect3DDevice9* device) {
    if (device) static_cast<d3d9::Device*>(device)->SimulateContextLoss(true);
}

void RestoreContext(IDirect3DDevice9* device) {
    if (device) static_cast<d3d9::Device*>(device)->SimulateContextLoss(false);
}

const std::vector<CreateDeviceCall>& CreateDeviceLog() {
    return Log();
}

std::size_t CachedProgramCount(IDirect3DDevice9* device) {
    return device ? static_cast<d3d9::Device*>(device)->CachedPrograms() : 0;
}

void RecordCreateDevice(const CreateDeviceCall& call) {
    Log().push_back(call);
}

} // namespace d3d9test
