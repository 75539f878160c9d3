// The main of test programs that need an application object: widgets are
// made on the offscreen platform unless the caller chose another. Cases run
// with their company on PostgreSQL ($CORVANE_TEST_SITE) are skipped when
// there is no PostgreSQL test cluster ($CORVANE_PG_TEST).

#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace {

class PostgreSqlCluster : public testing::Environment {
  public:
    void SetUp() override {
        const char* site = std::getenv("CORVANE_TEST_SITE");
        const char* cluster = std::getenv("CORVANE_PG_TEST");
        if (site && std::string_view(site) == "PostgreSQL" && !(cluster && *cluster)) {
            GTEST_SKIP() << "no PostgreSQL test cluster: CORVANE_PG_TEST is not set (./test starts one and sets it)";
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::ui::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new PostgreSqlCluster);
    return RUN_ALL_TESTS();
}
