#pragma once
// A home of its own for a download benchmark: a Downloads folder and a folder the body
// server serves from, under a temporary root; HOME and XDG_CONFIG_HOME point there and no
// proxy of the machine's is used, all put back when it goes.

#include <filesystem>

#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace bench {

class BenchHome {
public:
    BenchHome();
    std::filesystem::path downloads() const { return root_.path() / "Downloads"; }
    std::filesystem::path served() const { return root_.path() / "server"; }

private:
    test_support::TemporaryFolder root_;
    test_support::ScopedEnvironment env_;
};

}  // namespace bench
