# The rendering-state binding tests call scripts over a scripting runtime of their own.
set(SORVI_MODULE_TEST_LINK SorviMonoTestSupport SorviMonoTestRuntime)
