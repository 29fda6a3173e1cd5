/*
 * Drives CQueue with jobs that only write to a log, so the order of starting, receiving data and
 * deleting can be compared as one list of strings. The queue owns its jobs: Process deletes the
 * finished one and starts the next, and deleting the queue deletes what is left. Progress is read
 * before each Process call, and the texts of the result codes are checked at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "transfer/Queue.h"

namespace {

using Queue::CQueue;
using Queue::CQueueEntryBase;

// A job that writes what happens to it into a shared log.
class CLoggedJob : public CQueueEntryBase {
public:
  CLoggedJob(std::string name, std::vector<std::string>& log, bool synchronous,
             Queue::EResult result = Queue::Success)
      : m_name(std::move(name)), m_log(log), m_synchronous(synchronous), m_result(result) {}
  // Logged so that a job deleted twice, too early or not at all shows up in the comparison.
  ~CLoggedJob() override { m_log.push_back("delete " + m_name); }

  // Returns the result fixed at construction. Only a failing job sets a text, which the queue then
  // passes on.
  Queue::EResult Execute() override {
    m_log.push_back("execute " + m_name);
    if (m_result != Queue::Success) {
      SetResultString(m_name + " failed");
    }
    return m_result;
  }
  Queue::EResult OnData(const Protocol::ProgDump::IProgDump::SData& data) override {
    m_log.push_back("data " + m_name + " " + std::to_string(data.size));
    return Queue::Success;
  }
  // After starting a job that says true here the queue reports its action as completed; for false
  // it does not.
  bool IsSynchronous() const override { return m_synchronous; }

private:
  std::string m_name;
  std::vector<std::string>& m_log;
  bool m_synchronous;
  Queue::EResult m_result;
};

class QueueFixture : public ::testing::Test {
protected:
  void AddJob(const std::string& name, bool synchronous = true,
              Queue::EResult result = Queue::Success) {
    m_queue->Add(std::make_unique<CLoggedJob>(name, m_log, synchronous, result));
  }

  // Declared before the queue, so it is destroyed after it: the jobs still write to the log from
  // their destructors.
  std::vector<std::string> m_log;
  std::unique_ptr<CQueue> m_queue = std::make_unique<CQueue>();
};

TEST_F(QueueFixture, AnEmptyQueueIsEmptyAtOnce) {
  EXPECT_EQ(m_queue->Process(), Queue::QueueEmpty);
  // With no current job, data is ignored without an error.
  EXPECT_EQ(m_queue->OnData({}), Queue::Success);
  EXPECT_EQ(m_queue->Process(), Queue::QueueEmpty);
}

TEST_F(QueueFixture, EachProcessDeletesTheFinishedJobBeforeStartingTheNext) {
  AddJob("a");
  AddJob("b", false);
  EXPECT_EQ(m_queue->Process(), Queue::Success);
  EXPECT_TRUE(m_queue->IsActionCompleted());
  EXPECT_EQ(m_queue->Process(), Queue::Success);
  // The second job is not synchronous, so it stays open after its start and waits for the data
  // passed below.
  EXPECT_FALSE(m_queue->IsActionCompleted());
  Protocol::ProgDump::IProgDump::SData data;
  data.size = 7;
  EXPECT_EQ(m_queue->OnData(data), Queue::Success);
  // Deletes the last job as well, although there is no next one to start.
  EXPECT_EQ(m_queue->Process(), Queue::QueueEmpty);
  const std::vector<std::string> expected = {"execute a", "delete a", "execute b", "data b 7",
                                             "delete b"};
  EXPECT_EQ(m_log, expected);
  // Nothing may be added to the log now, as both jobs are already gone.
  m_queue.reset();
  EXPECT_EQ(m_log, expected);
}

TEST_F(QueueFixture, AFailedJobStaysCurrentForItsTextAndGoesWithTheQueue) {
  AddJob("a", true, Queue::Error);
  AddJob("b");
  EXPECT_EQ(m_queue->Process(), Queue::Error);
  // The text is taken from the failed job, so that job must still exist after Process has
  // returned.
  EXPECT_EQ(m_queue->GetExecuteResultString(), "a failed");
  // Deletes the failed job and then the waiting one, which was never executed.
  m_queue.reset();
  const std::vector<std::string> expected = {"execute a", "delete a", "delete b"};
  EXPECT_EQ(m_log, expected);
}

TEST_F(QueueFixture, DeletingAfterTheSecondStartDeletesEveryRemainingJobOnce) {
  for (const char* name : {"a", "b", "c", "d"}) {
    AddJob(name, false);
  }
  ASSERT_EQ(m_queue->Process(), Queue::Success);
  // The first job has had no data, yet Process deletes it and starts the second. Waiting for a job
  // to finish is left to the caller.
  ASSERT_EQ(m_queue->Process(), Queue::Success);
  m_queue.reset();
  const std::vector<std::string> expected = {"execute a", "delete a", "execute b",
                                             "delete b",  "delete c", "delete d"};
  EXPECT_EQ(m_log, expected);
}

TEST_F(QueueFixture, ProgressIsReportedBeforeEachStartAndAtTheEnd) {
  for (const char* name : {"a", "b", "c"}) {
    AddJob(name);
  }
  std::vector<unsigned> progress;
  for (;;) {
    // Read before Process, so the last reading is taken when all jobs have been started. Three
    // jobs give four readings; a third of the way is 33, cut off and not rounded.
    progress.push_back(m_queue->GetProgress());
    if (m_queue->Process() == Queue::QueueEmpty) {
      break;
    }
  }
  EXPECT_EQ(progress, (std::vector<unsigned>{0, 33, 66, 100}));
}

// The quotient rounded to single precision first: some steps land one below
// the exact percentage.
TEST(QueueProgress, StepsOfFiftyAndFiftyOneJobs) {
  // Declared outside the loop and so before each queue, whose jobs refer to it until they are
  // deleted.
  std::vector<std::string> log;
  for (unsigned jobs : {50u, 51u}) {
    CQueue queue;
    for (unsigned i = 0; i < jobs; ++i) {
      queue.Add(std::make_unique<CLoggedJob>("j", log, true));
    }
    std::vector<unsigned> steps;
    for (;;) {
      steps.push_back(queue.GetProgress());
      if (queue.Process() == Queue::QueueEmpty) {
        break;
      }
    }
    // One reading before each start and one before the call that finds the queue empty. It also
    // guards the fixed indexes below.
    ASSERT_EQ(steps.size(), jobs + 1);
    if (jobs == 50) {
      // 1 of 50 is exactly 2 percent, but in single precision the quotient lies just under 0.02
      // and is cut to 1. 29 of 50 gives 57 in the same way, while 25 of 50 is exactly one half and
      // stays 50.
      EXPECT_EQ(steps[1], 1u);
      EXPECT_EQ(steps[29], 57u);
      EXPECT_EQ(steps[25], 50u);
    } else {
      // The steps go up by two except at the start and in the middle, where 25 of 51 is 49.02
      // percent and 26 of 51 is 50.98, giving 49 and 50.
      const std::vector<unsigned> expected = {0,  1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23,
                                              25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49,
                                              50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74,
                                              76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100};
      EXPECT_EQ(steps, expected);
    }
  }
}

TEST(QueueResult, Texts) {
  EXPECT_EQ(CQueue::GetResultString(Queue::Success), "Success");
  EXPECT_EQ(CQueue::GetResultString(Queue::QueueEmpty), "Queue is empty");
  EXPECT_EQ(CQueue::GetResultString(Queue::Error), "Error");
  // Neither 2 nor -1 is a result with a text of its own, so both get the fallback.
  EXPECT_EQ(CQueue::GetResultString(static_cast<Queue::EResult>(2)), "Unknown error");
  EXPECT_EQ(CQueue::GetResultString(static_cast<Queue::EResult>(-1)), "Unknown error");
}

}  // namespace
