#include "console/backend.h"

#include <stdexcept>

namespace {

// Stands in until a backend is set: output goes nowhere and a wait for a
// key fails at once instead of hanging.
class NoBackend : public Backend {
public:
    void present(const ScreenModel&) override {}
    std::string readKey(bool wait) override {
        if (wait) throw std::logic_error("no console backend to wait for a key");
        return {};
    }
    void bell() override {}
};

NoBackend noBackend;
Backend* active = &noBackend;

}  // namespace

void setBackend(Backend* backend) { active = backend != nullptr ? backend : &noBackend; }

Backend& currentBackend() { return *active; }
