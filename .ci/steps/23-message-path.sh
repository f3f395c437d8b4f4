# A message change, as HACKING's path makes it, in a copy of the tree: each recorded change is the changed text's line alone, and the table passes.
# packages: cmake ninja-build g++ libgtest-dev git python3
python3 tests/message_path_test.py .
