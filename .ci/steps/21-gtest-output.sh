# The install check holds whatever GoogleTest is asked to print.
ci_need release
GTEST_BRIEF=1 GTEST_COLOR=yes ctest --preset release -R '^install$' --no-tests=error
