# The binding tests run script cases over a scripting runtime of their own.
set(SORVI_MODULE_TEST_LINK SorviMonoTestSupport SorviMonoTestRuntime)
