# The two commands a newcomer needs; both install what is missing first.
.PHONY: run test
run:
	bash tools/run.sh
test:
	bash tools/test.sh
