// TServiceGuard: registers an implementation of a service interface for a
// scope (a test, mostly) and puts back what was registered before when the
// scope ends. Every service interface has a setter and an accessor:
//   TServiceGuard<TUserJournal> guard(SetUserJournal, UserJournal, &fake);
#pragma once

template <class Service>
class TServiceGuard {
 public:
  using Setter = void (*)(Service*);
  using Getter = Service* (*)();

  TServiceGuard(Setter set, Getter get, Service* service) : set_(set), previous_(get()) {
    set_(service);
  }
  ~TServiceGuard() { set_(previous_); }
  TServiceGuard(const TServiceGuard&) = delete;
  TServiceGuard& operator=(const TServiceGuard&) = delete;

 private:
  Setter set_;
  Service* previous_;
};
