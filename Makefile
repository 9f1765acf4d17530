# The commands a newcomer needs; each installs what is missing first.
.PHONY: run test package
run:
	bash tools/run.sh
test:
	bash tools/test.sh
package:
	bash tools/package.sh
