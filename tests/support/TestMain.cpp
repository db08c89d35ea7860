/*
 * Runs the tests between Qorvane's init and finish; a failed init returns 1.
 */
#include <Qorvane/QxInit.h>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    if (!Qorvane::init())
        return 1;
    const int result = RUN_ALL_TESTS();
    Qorvane::finish();
    return result;
}
