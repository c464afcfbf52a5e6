/*
 * Tests the library across real process boundaries: the test process queues events, draws numbers
 * and fills the toolbar table, while QueuePeer children play viewer, producer or mutex holder and
 * report on standard output. Posted messages arrive some time after the call that sent them, so
 * results from a viewer are awaited by polling its output, whereas the queue count can be checked
 * at once. Many tests expect exact counts, slots or first numbers, and therefore need a segment
 * that holds nothing from an earlier test.
 */
#include "qelcom1/QelCom1.h"
#include "qelcom1/SharedSegment.h"
#include "qelcom1/TransferNames.h"
#include "qelcom1/tests/QueuePeerProtocol.h"

#include "platform/kernel/Mutexes.h"
#include "platform/kernel/Handles.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <csignal>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using lumora::testing::ChildProcess;
using lumora::testing::waitFor;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<ChildProcess> startPeer(const std::vector<std::string>& args)
{
    return std::make_unique<ChildProcess>(lumora::testing::builtFile("QueuePeer").string(), args);
}

// A running viewer peer and the window handles it printed. The handles belong to the other
// process, so this side can only post to them or compare them.
struct Consumer {
    std::unique_ptr<ChildProcess> process;
    HWND frame = 0;
    HWND view = 0;
    HWND viewerFrame = 0;
    HWND viewerView = 0;

    // The events the consumer has received so far, in order of arrival.
    std::vector<std::pair<int, int>> events()
    {
        // Parses the whole output again on each call, so polling it is harmless. Words other than
        // "event", such as the "ready" line and its handles, are skipped.
        std::vector<std::pair<int, int>> seen;
        std::istringstream lines(process->output());
        std::string word;
        while (lines >> word) {
            if (word == "event") {
                int c = 0, s = 0;
                lines >> c >> s;
                seen.emplace_back(c, s);
            }
        }
        return seen;
    }

    // Returns once the peer has echoed the new answer. Without that wait, a push made right
    // afterwards could still meet the old answer and leave the events queued.
    void setAnswer(int answer)
    {
        const std::string line = "answer " + std::to_string(answer);
        ASSERT_TRUE(PostMessage(view, queuepeer::WM_SET_ANSWER, static_cast<WPARAM>(answer), 0));
        ASSERT_TRUE(process->waitForOutput(line));
    }
};

// Waits for "ready", which the peer prints after registering both views, so events saved after
// this call find a viewer. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
Consumer startConsumer(const std::string& mode)
{
    Consumer consumer;
    consumer.process = startPeer({ "consumer", mode });
    EXPECT_TRUE(consumer.process->waitForOutput("ready"));
    std::istringstream line(consumer.process->output());
    std::string word;
    // The order must match the peer's "ready" line: frame, view, viewer frame, viewer view.
    line >> word >> consumer.frame >> consumer.view >> consumer.viewerFrame >> consumer.viewerView;
    return consumer;
}

using Events = std::vector<std::pair<int, int>>;

} // namespace

TEST(ImageQueue, readyViewerGetsExactlyOneEventWithItsValues)
{
    Consumer viewer = startConsumer("1");
    ComSaveImageEvent(5, 7);
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 1; }));
    EXPECT_EQ(viewer.events(), (Events { { 5, 7 } }));
    EXPECT_EQ(ComIsThereImages(), 0);
}

// Both numbers are cut to 16 bits: 40000 - 65536 = -25536 and 70000 - 65536 = 4464, while -1 fits
// and stays as it is.
TEST(ImageQueue, sequenceAbove32767ArrivesAsItsSigned16Bits)
{
    Consumer viewer = startConsumer("1");
    ComSaveImageEvent(3, 40000);
    ComSaveImageEvent(70000, -1);
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 2; }));
    EXPECT_EQ(viewer.events(), (Events { { 3, -25536 }, { 4464, -1 } }));
}

// With answer 0 the three events pile up. Changing the answer moves nothing by itself; the
// explicit push empties the queue from its end, so sequence 3 arrives before 2 and 1.
TEST(ImageQueue, eventsWaitWhileNotReadyThenArriveNewestFirst)
{
    Consumer viewer = startConsumer("0");
    ComSaveImageEvent(1, 1);
    ComSaveImageEvent(1, 2);
    ComSaveImageEvent(1, 3);
    EXPECT_EQ(ComIsThereImages(), 3);
    EXPECT_TRUE(viewer.events().empty());
    viewer.setAnswer(1);
    ComPushImagesToViewer();
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 3; }));
    EXPECT_EQ(viewer.events(), (Events { { 1, 3 }, { 1, 2 }, { 1, 1 } }));
    EXPECT_EQ(ComIsThereImages(), 0);
}

// No viewer is started, so nothing drains the queue. Of the sequences 0 to 999 the last is dropped
// rather than the oldest: index 998, the final slot, still holds sequence 998.
TEST(ImageQueue, holdsAtMost999Events)
{
    for (int i = 0; i < 1000; ++i)
        ComSaveImageEvent(2, i);
    EXPECT_EQ(ComIsThereImages(), 999);
    EXPECT_EQ(qelcom1::segment().queue[998].documentSequence, 998);
}

// The order is oldest first here, unlike after a wait, because a ready viewer is handed each event
// as it is saved and the queue never holds two.
TEST(ImageQueue, eventsFromAnotherProcessReachTheViewer)
{
    Consumer viewer = startConsumer("1");
    ChildProcess producer(lumora::testing::builtFile("QueuePeer").string(), { "producer", "9", "100", "3" });
    ASSERT_EQ(producer.wait(), 0);
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 3; }));
    EXPECT_EQ(viewer.events(), (Events { { 9, 100 }, { 9, 101 }, { 9, 102 } }));
}

// The view destroys itself while answering 1, so the yes is followed by a window that no longer
// exists. The event must leave the queue only once it has really been handed over.
TEST(ImageQueue, eventStaysQueuedWhenTheViewVanishesAfterSayingYes)
{
    Consumer viewer = startConsumer("vanish");
    ComSaveImageEvent(4, 4);
    EXPECT_EQ(ComIsThereImages(), 1);
    EXPECT_TRUE(viewer.events().empty());
}

TEST(ImageQueue, hungViewerDelaysAQueueingThreadOnlyBriefly)
{
    Consumer viewer = startConsumer("1");
    // A stopped process keeps its windows but cannot answer, so the readiness question has to give
    // up by itself.
    kill(viewer.process->pid(), SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    ComSaveImageEvent(6, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    // Resumed before the checks, so that a failure does not leave the peer stopped.
    kill(viewer.process->pid(), SIGCONT);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(ComIsThereImages(), 1);
}

// The killed viewer never unregistered, so its handles are still in the segment. Saving and
// pushing must notice that the windows are dead instead of waiting for them, and both main-window
// queries must give 0.
TEST(ImageQueue, killedViewerLeavesProducersWorkingAndEventsQueued)
{
    Consumer viewer = startConsumer("0");
    ComSaveImageEvent(7, 1);
    viewer.process->kill();
    const auto start = std::chrono::steady_clock::now();
    ComSaveImageEvent(7, 2);
    ComPushImagesToViewer();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(ComIsThereImages(), 2);
    EXPECT_EQ(ComGetThumbMainWnd(), HWND(0));
    EXPECT_EQ(ComGetViewerMainWnd(), HWND(0));
}

// Registering a view does not fetch what is already queued; the events move only with the push.
// The queries return the frames, not the views that were registered.
TEST(ImageQueue, nextViewerPicksUpWhatWaited)
{
    ComSaveImageEvent(8, 1);
    ComSaveImageEvent(8, 2);
    Consumer viewer = startConsumer("1");
    EXPECT_EQ(ComGetThumbMainWnd(), viewer.frame);
    EXPECT_EQ(ComGetViewerMainWnd(), viewer.viewerFrame);
    ComPushImagesToViewer(); // what the viewer's timer does
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 2; }));
    EXPECT_EQ(viewer.events(), (Events { { 8, 2 }, { 8, 1 } }));
}

// The holder dies owning the mutex, so the first save receives it as abandoned. The second save
// shows that the first one released it again.
TEST(ImageQueue, mutexAbandonedByAKilledProducerDoesNotBlockTheNext)
{
    ChildProcess holder(lumora::testing::builtFile("QueuePeer").string(), { "hold-queue" });
    ASSERT_TRUE(holder.waitForOutput("holding"));
    holder.kill();
    ComSaveImageEvent(10, 1);
    EXPECT_EQ(ComIsThereImages(), 1);
    ComSaveImageEvent(10, 2);
    EXPECT_EQ(ComIsThereImages(), 2);
}

// The viewer answers 0 and still gets the capture, so this path neither asks for readiness nor
// uses the queue. The value 70000 also arrives whole, where an image event would have cut it to
// 4464.
TEST(ImageQueue, captureEventIsPostedAtOnceWithItsValues)
{
    Consumer viewer = startConsumer("0");
    ComSaveCaptuerImageEvent(70000, -5);
    ASSERT_TRUE(viewer.process->waitForOutput("capture 70000 -5"));
    EXPECT_EQ(ComIsThereImages(), 0);
}

TEST(SharedSegment, idsAreUniqueAcrossProcessesAndThreads)
{
    // The exact values 1 and 2 hold only while nobody has drawn a number from this segment before.
    EXPECT_EQ(ComGetID(), 1);
    EXPECT_EQ(ComGetID(), 2);
    std::vector<std::unique_ptr<ChildProcess>> peers;
    // The peers are started before the threads so that processes and threads draw from the counter
    // at the same time.
    for (int i = 0; i < 4; ++i)
        peers.push_back(startPeer({ "ids", "3000" }));
    std::vector<SHORT> local[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            // Each thread fills its own vector, so the only thing they contend for is the shared
            // counter.
            for (int i = 0; i < 3000; ++i)
                local[t].push_back(ComGetID());
        });
    for (auto& thread : threads)
        thread.join();
    std::multiset<int> all(local[0].begin(), local[0].end());
    all.insert(local[1].begin(), local[1].end());
    for (auto& peer : peers) {
        ASSERT_EQ(peer->wait(), 0);
        std::istringstream lines(peer->output());
        std::string word;
        while (lines >> word && word != "done")
            all.insert(std::stoi(word));
    }
    // Two threads and four peers draw 3000 each: 6000 + 12000 = 18000. With the first two numbers
    // the counter reaches 18002, below 32767, so wrapping cannot cause a repeat.
    EXPECT_EQ(all.size(), 18000u);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 18000u); // no value twice
}

// The fifth number the peer prints is StopSavingValue, 1 here and 0 by default. The other ten are
// the defaults, which shows that only this member changed.
TEST(SharedSegment, optionChangesAreSeenByEveryProcessAtOnce)
{
    GetComSaveThumbOptions()->StopSavingValue = 1;
    ChildProcess reader(lumora::testing::builtFile("QueuePeer").string(), { "options" });
    ASSERT_EQ(reader.wait(), 0);
    EXPECT_NE(reader.output().find("options 50 50 1 1 1 1 1 6 24 1 1"), std::string::npos) << reader.output();
}

TEST(SharedSegment, segmentWhoseUsersWereAllKilledStartsAgainFromDefaults)
{
    qelcom1::detachProcess(); // the test itself must not keep the segment alive
    {
        // This peer stays running and so keeps the segment alive between the short-lived ones; the
        // five events outlast the producer that queued them.
        ChildProcess changer(lumora::testing::builtFile("QueuePeer").string(), { "set-height", "7" });
        ASSERT_TRUE(changer.waitForOutput("set"));
        ChildProcess producer(lumora::testing::builtFile("QueuePeer").string(), { "producer", "1", "1", "5" });
        ASSERT_EQ(producer.wait(), 0);
        ChildProcess before(lumora::testing::builtFile("QueuePeer").string(), { "options" });
        ASSERT_EQ(before.wait(), 0);
        // The space after the 7 keeps a height such as 70 from matching.
        EXPECT_NE(before.output().find("options 7 "), std::string::npos) << before.output();
        EXPECT_NE(before.output().find("queue 5"), std::string::npos) << before.output();
        // The last holder dies without running its unload step, so the next process has to find a
        // new segment: height 50 again, queue empty.
        changer.kill();
    }
    ChildProcess after(lumora::testing::builtFile("QueuePeer").string(), { "options" });
    ASSERT_EQ(after.wait(), 0);
    EXPECT_NE(after.output().find("options 50 50 1 1 0 1 1 6 24 1 1"), std::string::npos) << after.output();
    EXPECT_NE(after.output().find("queue 0 compact 0"), std::string::npos) << after.output();
}

// Set here and read in a child process, then cleared again and read back locally.
TEST(SharedSegment, compactFlagIsShared)
{
    ComSetCompactStatus(true);
    ChildProcess reader(lumora::testing::builtFile("QueuePeer").string(), { "options" });
    ASSERT_EQ(reader.wait(), 0);
    EXPECT_NE(reader.output().find("compact 1"), std::string::npos);
    ComSetCompactStatus(false);
    EXPECT_FALSE(ComIsCompactStarted());
}

namespace {

// Toolbar windows of this process, with a count of WM_INFO_TOOLBAR each received.
struct Toolbars {
    // Static because the window procedure is a plain function without an object to keep counts in.
    // A window that received nothing reads as 0.
    static inline std::map<HWND, int> infos;

    static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INFO_TOOLBAR)
            ++infos[hwnd];
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    static HWND make() { return lumora::user::createWindow(proc, 0, 0); }

    // ComInfoToolbars only posts, so the counts change when this runs. PeekMessage returns false
    // on an empty queue, which ends the loop where GetMessage would block.
    static void deliver()
    {
        MSG message;
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }
};

// Reads the table directly, so a dead handle shows up as stored; i must be 0 to 99.
HWND slot(int i)
{
    return qelcom1::segment().toolbarWindows[i];
}

} // namespace

// Slots 0 to 2 become a, b, a. Once b is destroyed, c takes slot 1 because it is the first one
// without a live window. Removing a then empties slot 0 and leaves the copy in slot 2.
TEST(ToolbarTable, registrationTakesTheFirstFreeOrDeadSlot)
{
    const HWND a = Toolbars::make();
    const HWND b = Toolbars::make();
    ComSetNewBroswerWindowHandle(a, true);
    ComSetNewBroswerWindowHandle(b, true);
    ComSetNewBroswerWindowHandle(a, true); // again: a second entry, the first stays
    EXPECT_EQ(slot(0), a);
    EXPECT_EQ(slot(1), b);
    EXPECT_EQ(slot(2), a);
    DestroyWindow(b);
    const HWND c = Toolbars::make();
    ComSetNewBroswerWindowHandle(c, true);
    EXPECT_EQ(slot(1), c); // b's slot named a dead window
    ComSetNewBroswerWindowHandle(a, false);
    EXPECT_EQ(slot(0), HWND(0));
    EXPECT_EQ(slot(2), a);
    ComSetNewBroswerWindowHandle(12345, false); // not in the table: nothing happens
    EXPECT_EQ(slot(1), c);
}

// The 100 windows fill every slot and stay alive, so none can be reused for the extra one, and no
// existing entry gives way to it.
TEST(ToolbarTable, fullTableOfLiveWindowsStoresNothing)
{
    for (int i = 0; i < 100; ++i)
        ComSetNewBroswerWindowHandle(Toolbars::make(), true);
    const HWND extra = Toolbars::make();
    ComSetNewBroswerWindowHandle(extra, true);
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(slot(i), extra);
}

// The first call skips a and the second skips nobody, so a counts 1 and b counts 2. The destroyed
// window is still in the table but gets nothing.
TEST(ToolbarTable, infoGoesToEveryLiveToolbarButTheExceptedOne)
{
    const HWND a = Toolbars::make();
    const HWND b = Toolbars::make();
    const HWND dead = Toolbars::make();
    for (HWND h : { a, b, dead })
        ComSetNewBroswerWindowHandle(h, true);
    DestroyWindow(dead);
    ComInfoToolbars(a);
    ComInfoToolbars(99999); // not in the table: every live one
    Toolbars::deliver();
    EXPECT_EQ(Toolbars::infos[a], 1);
    EXPECT_EQ(Toolbars::infos[b], 2);
    EXPECT_EQ(Toolbars::infos[dead], 0);
}

// DestroyWindow leaves the table alone; slot 0 becomes 0 through the check itself. The first call
// also covers the empty table.
TEST(ToolbarTable, browserRunningCheckClearsDeadSlots)
{
    EXPECT_FALSE(ComIsBroswerRuning());
    const HWND a = Toolbars::make();
    const HWND b = Toolbars::make();
    ComSetNewBroswerWindowHandle(a, true);
    ComSetNewBroswerWindowHandle(b, true);
    DestroyWindow(a);
    EXPECT_TRUE(ComIsBroswerRuning());
    EXPECT_EQ(slot(0), HWND(0));
    EXPECT_EQ(slot(1), b);
    DestroyWindow(b);
    EXPECT_FALSE(ComIsBroswerRuning());
}

// The answer 0 holds the event in the queue for the first lookup. The push then moves it to the
// handed-out ring, and the name must stay taken across that step. The peer reports events but
// releases nothing, so the test does it.
TEST(TransferNames, nameStaysInUseFromQueueingUntilTheViewerTakesIt)
{
    Consumer viewer = startConsumer("0");
    EXPECT_FALSE(qelcom1::IsTransferNameInUse("123.tmp"));
    ComSaveImageEvent(1, 23);
    EXPECT_TRUE(qelcom1::IsTransferNameInUse("123.tmp")); // queued
    EXPECT_FALSE(qelcom1::IsTransferNameInUse("124.tmp"));
    viewer.setAnswer(1);
    ComPushImagesToViewer();
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 1; }));
    EXPECT_TRUE(qelcom1::IsTransferNameInUse("123.tmp")); // handed out, not yet taken
    // The name matches but the numbers do not, so the entry for (1, 23) has to survive.
    qelcom1::ReleaseTransferName(12, 3); // another event of the same name
    EXPECT_TRUE(qelcom1::IsTransferNameInUse("123.tmp"));
    qelcom1::ReleaseTransferName(1, 23);
    EXPECT_FALSE(qelcom1::IsTransferNameInUse("123.tmp"));
}

// 32768 as a signed 16-bit value is -32768, so the name is "3" followed by "-32768", and the
// lookup must build it from the stored value.
TEST(TransferNames, negativeSequencesNameTheirFilesWithTheSign)
{
    ComSaveImageEvent(3, 32768);
    EXPECT_TRUE(qelcom1::IsTransferNameInUse("3-32768.tmp"));
}

// The tool runs as a separate process and sees this test's queue and windows through the segment.
// The answer 0 keeps both events queued for the report; after it changes to 1, the push delivers
// them.
TEST(LumoraQueueTool, reportsTheQueueAndTheLiveWindows)
{
    Consumer viewer = startConsumer("0");
    ComSaveImageEvent(1, 1);
    ComSaveImageEvent(1, 2);
    const HWND toolbar = Toolbars::make();
    ComSetNewBroswerWindowHandle(toolbar, true);
    ChildProcess tool(lumora::testing::builtFile("lumora-queue").string(), { "--json" });
    ASSERT_EQ(tool.wait(), 0);
    const std::string expected = "{\"queued\": 2, \"thumbView\": {\"window\": " + std::to_string(viewer.view)
        + ", \"alive\": true}, \"viewerView\": {\"window\": " + std::to_string(viewer.viewerView)
        + ", \"alive\": true}, \"toolbars\": [" + std::to_string(toolbar) + "], \"compactStarted\": false}\n";
    // Compares the complete text, so spacing, member order and the final newline all count.
    EXPECT_EQ(tool.output(), expected);

    viewer.setAnswer(1);
    ChildProcess push(lumora::testing::builtFile("lumora-queue").string(), { "push" });
    ASSERT_EQ(push.wait(), 0);
    EXPECT_EQ(push.output(), "pushed 2, 0 still queued\n");
    ASSERT_TRUE(waitFor([&] { return viewer.events().size() == 2; }));
}

// An unknown command must end with exit status 2.
TEST(LumoraQueueTool, refusesAnUnknownCommand)
{
    ChildProcess tool(lumora::testing::builtFile("lumora-queue").string(), { "drain" });
    EXPECT_EQ(tool.wait(), 2);
}
