# The two entry points; each does all set-up on a fresh machine (run as root there).
.PHONY: run test

run:
	scripts/run $(ARGS)

test:
	scripts/test
