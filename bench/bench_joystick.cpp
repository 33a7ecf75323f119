// The state queries a program makes of its pads every frame, against the
// least a read under a lock costs: a load between a recursive mutex's lock
// and unlock. The argument is the number of open pads; the one read is the
// first opened, the last on the list of open joysticks.
#include <pthread.h>

#include <thread>
#include <vector>

#include "hux_bench.h"

#include "HUX.h"

namespace {

// The game-controller subsystem with pads open as controllers.
class Pads {
public:
    explicit Pads(int count)
    {
        std::thread([] {}).join();  // locks as in any program with a second thread
        HUX_Init(HUX_INIT_GAMECONTROLLER);
        for (int i = 0; i < count; ++i) {
            const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
            controllers_.push_back(HUX_GameControllerOpen(index));
        }
    }
    ~Pads()
    {
        for (HUX_GameController *controller : controllers_) HUX_GameControllerClose(controller);
        HUX_Quit();
    }
    HUX_GameController *first() const { return controllers_.front(); }

private:
    std::vector<HUX_GameController *> controllers_;
};

void BM_joystick_get_axis_hux(benchmark::State &state)
{
    const Pads pads((int)state.range(0));
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(pads.first());
    if (!joystick) state.SkipWithError(HUX_GetError());
    for (auto _ : state) benchmark::DoNotOptimize(HUX_JoystickGetAxis(joystick, 1));
}

void BM_controller_get_button_hux(benchmark::State &state)
{
    const Pads pads((int)state.range(0));
    HUX_GameController *controller = pads.first();
    if (!controller) state.SkipWithError(HUX_GetError());
    for (auto _ : state) benchmark::DoNotOptimize(HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_B));
}

void BM_locked_read(benchmark::State &state)
{
    std::thread([] {}).join();
    pthread_mutex_t mutex;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    int16_t values[6] = {};
    benchmark::DoNotOptimize(values);
    for (auto _ : state) {
        pthread_mutex_lock(&mutex);
        benchmark::DoNotOptimize(values[1]);
        pthread_mutex_unlock(&mutex);
    }
    pthread_mutex_destroy(&mutex);
}

}  // namespace

BENCHMARK(BM_joystick_get_axis_hux)->Name("joystick_get_axis/HUX_JoystickGetAxis")->Arg(1)->Arg(4);
BENCHMARK(BM_locked_read)->Name("joystick_get_axis/pthread_recursive_locked_read")->Arg(1)->Arg(4);
BENCHMARK(BM_controller_get_button_hux)->Name("controller_get_button/HUX_GameControllerGetButton")->Arg(1)->Arg(4);
BENCHMARK(BM_locked_read)->Name("controller_get_button/pthread_recursive_locked_read")->Arg(1)->Arg(4);

HUX_BENCH_MAIN();
